#pragma once
// The time of day where the tool runs, with its offset from UTC: what a
// record's times say (2025-03-07T14:05:09+08:00).
#include <ctime>

namespace dtu {

struct TLocalTime {
  std::tm Fields{};        // the local calendar and clock
  long OffsetSeconds = 0;  // local time less UTC, daylight saving included
};

// The local time at `seconds` since 1970 (UTC).
TLocalTime LocalTimeAt(std::time_t seconds);

}  // namespace dtu
