#include "support/Version.h"

#include <gtest/gtest.h>

#include <string>

namespace dtu {
namespace {

constexpr size_t kHugeSize = 1 << 20;

std::string Repeated(std::string_view unit, size_t totalSize) {
  std::string text;
  text.reserve(totalSize + unit.size());
  while (text.size() + unit.size() <= totalSize) text += unit;
  return text;
}

TEST(VersionNumber, PartsWeightedByHundred) {
  struct Case {
    std::string text;
    std::int64_t number;
  };
  const Case cases[] = {
      {"V1.0.3", 10003},
      {"v2.1.10", 20110},
      {"1.0.3.95", 1000395},
      {"1.100", 200},  // a part of 100 spills into the next one
      {" V 1 . 0 . 3 ", 10003},
      {"V1..3", 103},
      {"V1.0.3\r\n", 10003},
      {"\r\nV1.0.3", 10003},
      {"1\r2\n3", 10203},  // line breaks end an item too
      {"vV1.v2", 102},     // V and v are skipped where an item begins
      {"1.+2", 102},
      {"007.08", 708},
      {"", 0},
      {"...", 0},
      {"v", 0},
      {"\r\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionNumber(c.text), c.number) << c.text;
}

TEST(VersionNumber, BadOrNegativeItemGivesMinusOne) {
  for (std::string_view text : {"1.2.x", "1.-2", "-1", "1.2V", "1\t.2", "1.'2'", "\"1.2\"", "1.2'", "1.0x10",
                                "1.$10", "1e3", "1.+", "1.+-2", "1.2,3", "\xB1\xE0"}) {
    EXPECT_EQ(VersionNumber(text), -1) << text;
  }
}

TEST(VersionNumber, SumFromTenToTheFifteenthGivesMinusOne) {
  struct Case {
    std::string text;
    std::int64_t number;
  };
  const Case cases[] = {
      {"9.99.99.99.99.99.99.99", 999999999999999},
      {"10.0.0.0.0.0.0.0", -1},
      {"1.0.0.0.0.0.0.0.0", -1},
      {"999999999999999", 999999999999999},
      {"1000000000000000", -1},
      {"9223372036854775807", -1},   // largest 64-bit item
      {"9223372036854775808", -1},   // one past it
      {"99999999999999999999", -1},  // twenty digits
      {"1.99999999999999999999", -1},
      {"0.0.0.0.0.0.0.0.0.0.0.0.1", 1},  // zero items weigh nothing however high
  };
  for (const auto& c : cases) EXPECT_EQ(VersionNumber(c.text), c.number) << c.text;
}

TEST(VersionNumber, HugeAndBinaryInput) {
  EXPECT_EQ(VersionNumber(Repeated("0.", kHugeSize) + "7"), 7);
  EXPECT_EQ(VersionNumber(Repeated("1.", kHugeSize)), -1);
  EXPECT_EQ(VersionNumber(std::string(kHugeSize, '1')), -1);
  EXPECT_EQ(VersionNumber(std::string(kHugeSize, 'v')), 0);
  EXPECT_EQ(VersionNumber(std::string(kHugeSize, '.')), 0);
  EXPECT_EQ(VersionNumber(std::string(kHugeSize, ' ')), 0);
  EXPECT_EQ(VersionNumber(Repeated("'.", kHugeSize)), -1);
  std::string binary;
  for (size_t i = 0; i < kHugeSize; ++i) binary += static_cast<char>(i * 7 % 256);
  EXPECT_EQ(VersionNumber(binary), -1);
  EXPECT_EQ(VersionNumber(std::string("1.\0" "2", 4)), -1);
}

TEST(FileVersionText, IsTheBuildsFourPartProjectVersion) {
  EXPECT_EQ(FileVersionText(), DTUCONF_PROJECT_VERSION);
  EXPECT_GE(VersionNumber(FileVersionText()), 0);
}

// help2man takes the first line as the version and the rest as the page's
// copyright section, so the name and version stand alone on the first line.
TEST(VersionBanner, NamesProgramVersionAndLicenceOnLinesOfTheirOwn) {
  const std::string banner = VersionBanner("dtuctl");
  ASSERT_FALSE(banner.empty());
  EXPECT_EQ(banner.back(), '\n');
  const std::string first = banner.substr(0, banner.find('\n'));
  EXPECT_EQ(first, std::string("dtuctl ") + DTUCONF_PROJECT_VERSION);
  EXPECT_NE(banner.find("\nLicensed under the Apache License, Version 2.0 (SPDX: Apache-2.0).\n"), std::string::npos)
      << banner;
}

}  // namespace
}  // namespace dtu
