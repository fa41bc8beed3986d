#pragma once
// Program-wide state of the command engine.
#include <cstdint>


namespace dtu {

// What follows the version reply.
enum : std::uint8_t { ScriptNone = 0, ScriptQueryAll = 1, ScriptSetAll = 2 };

struct EngineState {
  std::uint8_t ScriptMode = ScriptNone;
};

}  // namespace dtu
