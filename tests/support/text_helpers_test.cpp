/*
 * Tests the text helpers: hex encoding and decoding, removal of spaces and of CRLF pairs, and
 * comma-list splitting with blanks and quotes. Besides small tables of cases, each helper is fed
 * about a megabyte of repeated or all-byte input. These inputs come from CycledBytes and Repeated
 * and check both behaviour and cost at scale. Failure messages print inputs as hex, because many
 * of them hold unprintable bytes.
 */
#include "support/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gbk.h"

namespace dtu {
namespace {

using Items = std::vector<std::string>;

// 1 << 20 is 1048576 bytes.
constexpr size_t kHugeSize = 1 << 20;

// Every byte value in turn, repeated up to `size` bytes; `skip` left out.
std::string CycledBytes(size_t size, std::string_view skip = {}) {
  std::string bytes;
  bytes.reserve(size);
  // value wraps from 255 back to 0, and bytes found in skip are not appended. skip must therefore
  // leave at least one byte value, or the loop never reaches size.
  for (unsigned value = 0; bytes.size() < size; value = (value + 1) % 256) {
    const char c = static_cast<char>(value);
    if (skip.find(c) == std::string_view::npos) bytes += c;
  }
  return bytes;
}

// Only whole units are appended, so the length is the largest multiple of unit.size() not above
// totalSize. For example, "ab," with 1048576 gives 349525 units, 1048575 bytes.
std::string Repeated(std::string_view unit, size_t totalSize) {
  std::string text;
  text.reserve(totalSize + unit.size());
  while (text.size() + unit.size() <= totalSize) text += unit;
  return text;
}

TEST(TextToHex, TwoUpperCaseDigitsAndSeparatorAfterEveryByte) {
  struct Case {
    std::string text, separator, hex;
  };
  const Case cases[] = {
      {"AB", " ", "41 42 "},
      {"AB", "", "4142"},
      {"A", " ", "41 "},
      {"", " ", ""},
      {"AB", "--", "41--42--"},
      {Gbk("串"), "", "B4AE"},
      {std::string("\x00\x0F\x7F\x80\xFF", 5), " ", "00 0F 7F 80 FF "},
  };
  // Each case's expected hex labels its failure.
  for (const auto& c : cases) EXPECT_EQ(TextToHex(c.text, c.separator), c.hex) << c.hex;
}

TEST(HexToText, ReadsPairsAndIgnoresTrailingOddDigit) {
  struct Case {
    std::string hex, text;
  };
  const Case cases[] = {
      {"4142", "AB"},
      {"4a4B", "JK"},
      {"414", "A"},
      {"4", ""},
      {"", ""},
      {"410042", std::string("A\0B", 3)},
      {"ff80", "\xFF\x80"},
      {"B4AE", Gbk("串")},
      {std::string("41\0", 3), "A"},  // the odd byte is never looked at
  };
  for (const auto& c : cases) EXPECT_EQ(HexToText(c.hex), c.text) << c.hex;
}

TEST(HexToText, AnyPairThatIsNotHexReturnsTheInputUnchanged) {
  const std::string inputs[] = {
      "4G", "41 42", "41+2", "-1", "0x41", "4142zz", " 41", "\xB4\xAE",
      std::string("\0\0", 2), std::string("41\0" "1", 4),
  };
  // Some inputs hold NUL or high bytes, so the failure message shows them in hex.
  for (const auto& input : inputs) EXPECT_EQ(HexToText(input), input) << TextToHex(input, " ");
}

TEST(HexToText, RoundTripsEveryByteValue) {
  // CycledBytes(256) holds each byte value exactly once, 0 through 255.
  const std::string all = CycledBytes(256);
  EXPECT_EQ(HexToText(TextToHex(all, "")), all);
}

TEST(HexToText, HugeAndBinaryInput) {
  // 1048576 characters of "a5" are 524288 pairs, each decoding to byte 0xA5.
  const std::string hex = Repeated("a5", kHugeSize);
  EXPECT_EQ(HexToText(hex), std::string(kHugeSize / 2, '\xA5'));
  // A bad pair at the very end still abandons the whole conversion.
  const std::string badAtEnd = hex + "4x";
  EXPECT_EQ(HexToText(badAtEnd), badAtEnd);
  // The length is odd and the input starts with byte 0, which is not a hex digit, so the input is
  // expected back unchanged.
  const std::string binary = CycledBytes(kHugeSize + 1);
  EXPECT_EQ(HexToText(binary), binary);
}

TEST(RemoveSpaces, RemovesOnlyTheSpaceCharacter) {
  EXPECT_EQ(RemoveSpaces(" 138 0013 8000 "), "13800138000");
  EXPECT_EQ(RemoveSpaces("a\tb\r\nc"), "a\tb\r\nc");
  EXPECT_EQ(RemoveSpaces("   "), "");
  EXPECT_EQ(RemoveSpaces(""), "");
  // The GBK full-width space is two other bytes and stays.
  EXPECT_EQ(RemoveSpaces("\xA1\xA1 x"), "\xA1\xA1x");
}

// In "\r\r\n\n" only the middle CRLF is removed. The "\r\n" this leaves behind is not removed
// again.
TEST(RemoveLineBreaks, RemovesCrLfPairsInOnePass) {
  struct Case {
    std::string text, result;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "ab"},
      {"a\rb\nc", "a\rb\nc"},
      {"\n\r\n\r", "\n\r"},
      {"\r\r\n\n", "\r\n"},  // what is left is not looked at again
      {"", ""},
  };
  // Inputs are shown as hex so that CR and LF are visible in failures.
  for (const auto& c : cases) EXPECT_EQ(RemoveLineBreaks(c.text), c.result) << TextToHex(c.text, " ");
}

TEST(SplitCommaText, CommasBlanksAndQuotes) {
  struct Case {
    std::string text;
    Items items;
  };
  const Case cases[] = {
      {"TCP,host,5000", {"TCP", "host", "5000"}},
      {"a, b", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",a", {"", "a"}},
      {",", {"", ""}},
      {"  a ,b  ", {"a", "b"}},
      {"a\t\r\nb", {"a", "b"}},
      {"a, ", {"a"}},  // the comma is not the last character
      {"", {}},
      {"   ", {}},
      {"\x01\x1F\x20", {}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"\"", {""}},
      {"\"\",x", {"", "x"}},
      {"\"a\"b", {"a", "b"}},
      {"x\"y\",z", {"x\"y\"", "z"}},  // a quote inside an item is ordinary
      {"\"open, end", {"open, end"}},   // an unclosed quote takes the rest
  };
  // Failures are labelled with the raw input text.
  for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
}

TEST(SplitCommaText, BytesFromHexEightyAndZeroAreOrdinary) {
  const std::string chinese = Gbk("中文");
  // GBK bytes above 0x7F, and 0x7F itself, are kept inside items. The space between "\x80\xFF" and
  // "\x7F" still separates them.
  EXPECT_EQ(SplitCommaText(chinese + ",\x80\xFF \x7F"), (Items{chinese, "\x80\xFF", "\x7F"}));
  EXPECT_EQ(SplitCommaText(std::string("a\0b,\0", 5)), (Items{std::string("a\0b", 3), std::string(1, '\0')}));
}

TEST(SplitCommaText, HugeAndBinaryInput) {
  const std::string list = Repeated("ab,", kHugeSize);
  const Items items = SplitCommaText(list);
  // list is 349525 "ab," units and ends with a comma, so 349525 + 1 items are expected, the last
  // one empty.
  ASSERT_EQ(items.size(), list.size() / 3 + 1);  // the comma last adds an empty item
  EXPECT_EQ(items.front(), "ab");
  EXPECT_EQ(items[items.size() - 2], "ab");
  EXPECT_EQ(items.back(), "");

  EXPECT_TRUE(SplitCommaText(std::string(kHugeSize, ' ')).empty());

  // The inner 524288 doubled quotes each become one quote, inside a single quoted item.
  const Items quoted = SplitCommaText("\"" + Repeated("\"\"", kHugeSize) + "\"");
  ASSERT_EQ(quoted.size(), 1u);
  EXPECT_EQ(quoted[0], std::string(kHugeSize / 2, '"'));

  // Without quotes, the items hold exactly the bytes that are neither blanks nor commas.
  const std::string binary = CycledBytes(kHugeSize, "\"");
  std::string kept;
  for (char c : binary) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks are bytes 1 through 32. Byte 0 counts as ordinary, as in the earlier NUL case.
    if (c != ',' && (u == 0 || u > 32)) kept += c;
  }
  std::string joined;
  // Joining drops item boundaries, so only which bytes survive is compared.
  for (const auto& item : SplitCommaText(binary)) joined += item;
  EXPECT_EQ(joined, kept);
}

}  // namespace
}  // namespace dtu
