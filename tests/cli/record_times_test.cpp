// The times in a station's records: local time with its UTC offset when
// written, back to UTC when read, with the calendar arithmetic of the tool's
// own (no timegm on Windows) agreeing with the system's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "cli/RecordReader.h"
#include "cli/StationRecord.h"
#include "support/CivilTime.h"

namespace dtu::cli {
namespace {

// TZ for one test, the one before restored.
class TZone {
 public:
  explicit TZone(const char* zone) {
    if (const char* now = std::getenv("TZ")) before_ = now;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TZone() {
    if (before_) ::setenv("TZ", before_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

std::tm Fields(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(RecordTimes, CalendarFieldsCountAsTimegmCountsThemCarriesIncluded) {
  const std::tm cases[] = {
      Fields(1970, 1, 1, 0, 0, 0),      Fields(1969, 12, 31, 23, 59, 59), Fields(2023, 11, 14, 22, 13, 20),
      Fields(2000, 2, 29, 12, 0, 0),    Fields(2100, 2, 29, 0, 0, 0),     Fields(2024, 2, 30, 0, 0, 0),
      Fields(2023, 4, 31, 0, 0, 0),     Fields(2023, 1, 32, 0, 0, 0),     Fields(2016, 12, 31, 23, 59, 60),
      Fields(2023, 13, 1, 0, 0, 0),     Fields(2023, 0, 1, 0, 0, 0),      Fields(2023, 27, 1, 0, 0, 0),
      Fields(2023, -13, 1, 0, 0, 0),    Fields(2023, 6, 1, -1, -1, -1),   Fields(1900, 3, 1, 0, 0, 0),
      Fields(1601, 1, 1, 0, 0, 0),      Fields(9999, 12, 31, 23, 59, 59), Fields(-123, 7, 4, 5, 6, 7),
  };
  for (const std::tm& c : cases) {
    std::tm copy = c;
    EXPECT_EQ(UtcSecondsOf(c), static_cast<std::int64_t>(::timegm(&copy)))
        << c.tm_year + 1900 << "-" << c.tm_mon + 1 << "-" << c.tm_mday << " " << c.tm_hour << ":" << c.tm_min << ":"
        << c.tm_sec;
  }
}

// Written in the zone of the station, read back anywhere as the same moment:
// daylight saving, half hours and offsets west of UTC that are not whole hours.
TEST(RecordTimes, ALocalTimeAndItsOffsetReadBackAsTheSameMoment) {
  struct Case {
    const char* zone;
    std::int64_t utcSeconds;
    const char* text;
  };
  const Case cases[] = {
      {"UTC", 1700000000, "2023-11-14T22:13:20.042+00:00"},
      {"America/New_York", 1700000000, "2023-11-14T17:13:20.042-05:00"},
      {"America/New_York", 1719835200, "2024-07-01T08:00:00.042-04:00"},
      {"Asia/Kolkata", 1700000000, "2023-11-15T03:43:20.042+05:30"},
      {"America/St_Johns", 1700000000, "2023-11-14T18:43:20.042-03:30"},
      {"Asia/Shanghai", 1735689599, "2025-01-01T07:59:59.042+08:00"},
  };
  for (const Case& c : cases) {
    const TZone zone(c.zone);
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(c.utcSeconds)) + std::chrono::milliseconds(42);
    EXPECT_EQ(LocalTimeText(when), c.text) << c.zone;
    std::int64_t ms = 0;
    ASSERT_TRUE(ParseRecordTime(c.text, ms)) << c.text;
    EXPECT_EQ(ms, c.utcSeconds * 1000 + 42) << c.text;
  }
}

}  // namespace
}  // namespace dtu::cli
