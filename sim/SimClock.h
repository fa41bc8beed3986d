#pragma once
// Time as the virtual module sees it: microseconds on a monotonic clock. The
// state machines take the time as an argument, so tests can drive them with
// invented times and the program with the real clock.
#include <cstdint>

namespace dtu::sim {

using Micros = std::int64_t;

inline constexpr Micros kMillis = 1000;
inline constexpr Micros kSeconds = 1000 * kMillis;

// The real monotonic clock, counted from an arbitrary origin.
Micros MonotonicNow();

}  // namespace dtu::sim
