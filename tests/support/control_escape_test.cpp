#include "support/ControlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace dtu {
namespace {

TEST(EscapeControls, ControlsBecomeVisibleAndTextStaysAsItIs) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"+VER:V2.2.6\r\n\tOK", "+VER:V2.2.6\r\n\tOK"},
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                        // clear screen
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},                  // window title
      {std::string("a\0b", 3) + "\x7f\x08", "a\\x00b\\x7f\\x08"},
      {"\xc2\x9b" "31m \xc2\x85", "\\u009b31m \\u0085"},           // C1 controls: CSI, NEL
      {"\xc2\xa0 \xe6\xa8\xa1\xe5\x9d\x97 \xf0\x9f\x98\x80", "\xc2\xa0 \xe6\xa8\xa1\xe5\x9d\x97 \xf0\x9f\x98\x80"},
      {"\x9b\xff\xc3", "\\x9b\\xff\\xc3"},                         // not UTF-8
      {"\xe6\xa8", "\\xe6\\xa8"},                                  // a cut sequence
      {"\xed\xa0\x80 \xc0\xaf", "\\xed\\xa0\\x80 \\xc0\\xaf"},     // surrogate, overlong
      {"C:\\path", "C:\\path"},
      {"", ""},
  };
  // Streams the input along with a failure, so the failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace dtu
