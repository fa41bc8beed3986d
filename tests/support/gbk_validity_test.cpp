// IsGbk: which byte strings are GBK text, as a values file must be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gbk.h"

namespace dtu {
namespace {

TEST(GbkValidity, WholeCharactersAreGbkAndStrayOrUndefinedBytesAreNot) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"SN,HEARTTM\r\n\t", true},
      {Gbk("中文，单元"), true},
      {"\x81\x7B", true},                       // a brace as the second byte of a character
      {std::string("a\0b", 3), true},           // ASCII control characters are ASCII
      {"\x81", false},                          // a lead byte at the end
      {"\x81\n", false},                        // a lead byte before a line end
      {"ok\xFF", false},                        // no GBK byte at all
      {"\xE4\xB8\xAD", false},                  // UTF-8 of one character: a lead byte left over
      {"\xA1\x7F", false},                      // 0x7F is never a second byte
  };
  for (const auto& [bytes, gbk] : cases) EXPECT_EQ(IsGbk(bytes), gbk) << GbkToUtf8(bytes);
  // A long text: the conversion runs through its buffer more than once.
  EXPECT_TRUE(IsGbk(std::string(5000, 'x') + Gbk("中")));
  EXPECT_FALSE(IsGbk(std::string(5000, 'x') + "\xFF"));
}

}  // namespace
}  // namespace dtu
