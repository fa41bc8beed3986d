#pragma once
// An open port as the system knows it, in a form both systems share: a file
// descriptor on Linux, a HANDLE on Windows.
#include <cstdint>

namespace dtu {

using TPortHandle = std::intptr_t;
// No port: -1 is neither a descriptor nor a handle CreateFileW returns
// (INVALID_HANDLE_VALUE).
inline constexpr TPortHandle kNoPort = -1;

}  // namespace dtu
