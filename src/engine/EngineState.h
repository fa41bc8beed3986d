#pragma once
// Program-wide state of the command engine.
#include <cstdint>

#include "engine/Vocabulary.h"

namespace dtu {

// What follows the version reply.
enum : std::uint8_t { ScriptNone = 0, ScriptQueryAll = 1, ScriptSetAll = 2 };

struct EngineState {
  THdVerSign HardwareSign = THdVerSign::HdKind3;  // family of the connected module
  TCmd IdentityCmd = TCmd::MEID;                  // MEID or IMEI, per family
  std::uint8_t ScriptMode = ScriptNone;
};

}  // namespace dtu
