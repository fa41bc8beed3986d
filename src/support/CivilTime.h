#pragma once
// Calendar fields as a count of seconds, the arithmetic of timegm without
// the system: the same on every platform.
#include <cstdint>
#include <ctime>

namespace dtu {

// The seconds since 1970-01-01 00:00:00 UTC of `fields` read as UTC time.
// Fields out of their range carry over as timegm's do (January 32nd is
// February 1st, second 60 the next minute's first); tm_wday, tm_yday and
// tm_isdst are not read.
std::int64_t UtcSecondsOf(const std::tm& fields);

}  // namespace dtu
