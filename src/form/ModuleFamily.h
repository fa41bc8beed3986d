#pragma once
// The family of the connected module, as its version reply or Cfg.ini told it.
// The registration type list and the identity query follow it.
#include "vocab/Vocabulary.h"

namespace dtu {

struct TModuleFamily {
  THdVerSign HardwareSign = THdVerSign::HdKind3;
  TCmd IdentityCmd = TCmd::MEID;  // MEID or IMEI, per family
};

}  // namespace dtu
