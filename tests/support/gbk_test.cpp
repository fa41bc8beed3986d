#include "support/Gbk.h"

#include <gtest/gtest.h>

namespace dtu {
namespace {

TEST(Gbk, RoundTripsChineseAndAscii) {
  const std::string gbk = Utf8ToGbk("串口已打开 OK");
  EXPECT_EQ(gbk, std::string("\xB4\xAE\xBF\xDA\xD2\xD1\xB4\xF2\xBF\xAA OK"));
  EXPECT_EQ(GbkToUtf8(gbk), "串口已打开 OK");
}

TEST(Gbk, KeepsZeroBytesAndEmptyText) {
  EXPECT_EQ(Utf8ToGbk(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(Utf8ToGbk(""), "");
  EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(Gbk, InvalidInputIsReplacedNotDropped) {
  // 0xFF is never valid in GBK; a lone lead byte at the end is truncated.
  EXPECT_EQ(GbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(GbkToUtf8("ab\xB4"), "ab\xEF\xBF\xBD");
  // A character outside GBK, and malformed UTF-8.
  EXPECT_EQ(Utf8ToGbk("x\xF0\x9F\x98\x80y"), "x?y");
  EXPECT_EQ(Utf8ToGbk("x\xC3"), "x?");
}

}  // namespace
}  // namespace dtu
