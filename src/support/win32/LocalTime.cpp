#include "support/LocalTime.h"

#include <windows.h>

#include <cstdint>

#include "support/CivilTime.h"

namespace dtu {
namespace {

// 100 ns steps from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000LL;

}  // namespace

// The system's time zone rules, daylight saving of that year included; the
// offset is what the local clock reads less UTC.
TLocalTime LocalTimeAt(std::time_t seconds) {
  TLocalTime local;
  const std::int64_t ticks = static_cast<std::int64_t>(seconds) * 10000000LL + kUnixEpochInFileTime;
  FILETIME utcFile;
  utcFile.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
  utcFile.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  SYSTEMTIME utc{};
  SYSTEMTIME clock{};
  if (ticks < 0 || !FileTimeToSystemTime(&utcFile, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &clock)) {
    // Before 1601 or unknown rules: UTC, said as such.
    gmtime_s(&local.Fields, &seconds);
    return local;
  }
  std::tm& f = local.Fields;
  f.tm_year = clock.wYear - 1900;
  f.tm_mon = clock.wMonth - 1;
  f.tm_mday = clock.wDay;
  f.tm_hour = clock.wHour;
  f.tm_min = clock.wMinute;
  f.tm_sec = clock.wSecond;
  f.tm_wday = clock.wDayOfWeek;
  const std::int64_t localSeconds = UtcSecondsOf(f);
  std::tm january = f;
  january.tm_mon = 0;
  january.tm_mday = 1;
  january.tm_hour = january.tm_min = january.tm_sec = 0;
  f.tm_yday = static_cast<int>((localSeconds - UtcSecondsOf(january)) / 86400);
  local.OffsetSeconds = static_cast<long>(localSeconds - static_cast<std::int64_t>(seconds));
  return local;
}

}  // namespace dtu
