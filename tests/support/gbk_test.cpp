#include "support/Gbk.h"

#include <gtest/gtest.h>

#include <utility>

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

// Where code page 936 and iconv's GBK could part: the euro sign at 0x80 is
// in both, the user-defined areas (0xAAA1..., 0xFEFE), which Windows maps to
// the private use area of Unicode, are in neither, and U+00B7 is 0xA1A4.
TEST(Gbk, EdgesOfTheTableAreTheSameOnEverySystem) {
  EXPECT_EQ(GbkToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToGbk("\xE2\x82\xAC"), "\x80");
  EXPECT_TRUE(IsGbk("\x80"));
  // The byte that fails is replaced; the next one is read afresh.
  for (const auto& [userDefined, utf8] : {std::pair<const char*, const char*>{"\xAA\xA1", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                                          {"\xFE\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                                          {"\xA1\x40", "\xEF\xBF\xBD@"}}) {
    EXPECT_EQ(GbkToUtf8(userDefined), utf8);
    EXPECT_FALSE(IsGbk(userDefined));
  }
  EXPECT_EQ(Utf8ToGbk("\xEE\x80\x80"), "?");  // U+E000
  EXPECT_EQ(Utf8ToGbk("\xC2\xB7"), "\xA1\xA4");
  EXPECT_EQ(GbkToUtf8("\xA1\xA1"), "\xE3\x80\x80");  // the ideographic space
  // Malformed UTF-8: one '?' for a bad lead and the continuation bytes after it.
  EXPECT_EQ(Utf8ToGbk("\x80\x80x"), "?x");
  EXPECT_EQ(Utf8ToGbk("\xE4\xB8x"), "?x");
  EXPECT_EQ(Utf8ToGbk("\xED\xA0\x80"), "?");  // a surrogate
  EXPECT_EQ(Utf8ToGbk("\xC0\xAF"), "?");      // an overlong '/'
}

}  // namespace
}  // namespace dtu
