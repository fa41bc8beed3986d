#include "support/CivilTime.h"

#include <chrono>

namespace dtu {

std::int64_t UtcSecondsOf(const std::tm& fields) {
  using namespace std::chrono;
  // Months carry into years first; days, hours, minutes and seconds then
  // count on from the first of the month.
  std::int64_t year = std::int64_t{fields.tm_year} + 1900 + fields.tm_mon / 12;
  int month = fields.tm_mon % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const sys_days first{std::chrono::year(static_cast<int>(year)) / std::chrono::month(static_cast<unsigned>(month + 1)) / 1};
  const std::int64_t days = first.time_since_epoch().count() + std::int64_t{fields.tm_mday} - 1;
  return ((days * 24 + fields.tm_hour) * 60 + fields.tm_min) * 60 + fields.tm_sec;
}

}  // namespace dtu
