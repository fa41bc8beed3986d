#pragma once
// The family of the connected module, as its version reply or Cfg.ini told it.
// The registration type list and the identity query follow it.
#include "vocab/Vocabulary.h"

namespace dtu {

struct TModuleFamily {
  THdVerSign HardwareSign = THdVerSign::HdKind3;
  TCmd IdentityCmd = TCmd::MEID;  // MEID or IMEI, per family
};

// The family a version reply or Cfg.ini names; its identity query follows
// (a sign outside the families keeps it).
inline void SetHardwareSign(TModuleFamily& family, THdVerSign sign) {
  family.HardwareSign = sign;
  if (sign == THdVerSign::HdKind1) family.IdentityCmd = TCmd::MEID;
  if (sign == THdVerSign::HdKind2 || sign == THdVerSign::HdKind3) family.IdentityCmd = TCmd::IMEI;
}

}  // namespace dtu
