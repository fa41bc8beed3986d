/*
 * Splits a time into local calendar fields plus the zone's offset from UTC.
 */
#include "support/LocalTime.h"

namespace dtu {

TLocalTime LocalTimeAt(std::time_t seconds) {
  TLocalTime local;
  localtime_r(&seconds, &local.Fields);
  local.OffsetSeconds = local.Fields.tm_gmtoff;
  return local;
}

}  // namespace dtu
