// The encoding of the files dtuctl is given: what is taken for UTF-8, and
// a UTF-8 Cfg.ini converted to GBK line by line, a character GBK lacks
// named with its line and key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/FileEncoding.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

// The cases require a 3- or 4-byte sequence or a byte order mark to call text UTF-8. 2-byte
// sequences alone stay GBK, and a stray invalid, truncated or overlong sequence anywhere also
// stays GBK.
TEST(FileEncoding, UTF8IsToldFromGbkByItsLongSequencesOrBytesNoGbkHolds) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {"ASCII alone", "[Base]\r\nSTMSG=hello\r\n", false},
      {"nothing", "", false},
      {"Chinese in UTF-8", "STMSG=\xE6\xAC\xA2\xE8\xBF\x8E\r\n", true},
      {"a byte order mark before ASCII", "\xEF\xBB\xBF[Base]\r\n", true},
      {"an emoji: a 4-byte sequence", "STMSG=\xF0\x9F\x98\x80", true},
      {"Chinese in GBK", "STMSG=" + Gbk("欢迎使用"), false},
      // C3 A9 is e-acute in UTF-8 and a GBK character too: too little to tell.
      {"2-byte sequences alone", "STMSG=caf\xC3\xA9 \xC2\xA0", false},
      {"GBK characters that happen to be 2-byte UTF-8", "STMSG=" + Gbk("潞"), false},
      {"a UTF-8 Chinese character among bytes that are no UTF-8", "A=\xE6\xAC\xA2 B=\xFF", false},
      {"a truncated sequence at the end", "STMSG=\xE6\xAC", false},
      {"an overlong form", "STMSG=\xE0\x80\xAF\xE6\xAC\xA2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeUtf8(c.bytes), c.utf8) << c.what;
}

// An empty string means no problem. Checked refuses text that looks like UTF-8, Gbk refuses only a
// leading byte order mark, and Utf8 refuses bytes that are not UTF-8, naming their line.
TEST(FileEncoding, EachEncodingRefusesWhatItCannotRead) {
  const std::string utf8 = "[Base]\r\nSTMSG=\xE6\xAC\xA2\r\n";
  const std::string message = "c.ini looks like UTF-8; save it as GBK, or pass --encoding utf-8";
  EXPECT_EQ(EncodingProblem(utf8, "c.ini", TFileEncoding::Checked), message);
  EXPECT_EQ(EncodingProblem("\xEF\xBB\xBF[Base]\r\n", "c.ini", TFileEncoding::Checked), message);
  EXPECT_EQ(EncodingProblem(utf8, "c.ini", TFileEncoding::Gbk), "");
  EXPECT_EQ(EncodingProblem(utf8, "c.ini", TFileEncoding::Utf8), "");
  EXPECT_EQ(EncodingProblem("\xEF\xBB\xBF" + utf8, "c.ini", TFileEncoding::Utf8), "");
  EXPECT_EQ(EncodingProblem("\xEF\xBB\xBF[Base]\r\n", "c.ini", TFileEncoding::Gbk),
            "c.ini begins with a UTF-8 byte order mark: save it as GBK, or pass --encoding utf-8");
  // The GBK bytes are on the third CRLF-ended line, after [Base] and A=1.
  EXPECT_EQ(EncodingProblem("[Base]\r\nA=1\r\nSTMSG=" + Gbk("欢迎") + "\r\n", "c.ini", TFileEncoding::Utf8),
            "c.ini line 3: bytes that are no UTF-8 text (--encoding utf-8)");
  // GBK text passes the check, because LooksLikeUtf8 does not take it for UTF-8.
  EXPECT_EQ(EncodingProblem(Gbk("欢迎"), "c.ini", TFileEncoding::Checked), "");
}

// From UTF-8, the byte order mark is dropped and the text converted, with an empty string meaning
// success. Checked text is passed through unconverted, even a 0xFF byte. A failure leaves the
// output as it was.
TEST(FileEncoding, AUtf8ConfigurationBecomesGbkOrTheCharacterGbkLacksIsNamed) {
  // The sentinel shows whether ConfigTextAsGbk wrote the output, since a failure must leave it
  // alone.
  std::string gbk = "untouched";
  const std::string text = "\xEF\xBB\xBF[Base]\r\nSTMSG=\xE6\xAC\xA2\xE8\xBF\x8E\r\nHEARTDT=x";
  EXPECT_EQ(ConfigTextAsGbk(text, "c.ini", TFileEncoding::Utf8, gbk), "");
  EXPECT_EQ(gbk, "[Base]\r\nSTMSG=" + Gbk("欢迎") + "\r\nHEARTDT=x");
  // GBK files are taken as they are.
  EXPECT_EQ(ConfigTextAsGbk("STMSG=\xFF", "c.ini", TFileEncoding::Checked, gbk), "");
  EXPECT_EQ(gbk, "STMSG=\xFF");

  struct Case {
    std::string text;
    std::string why;
  };
  // The key is named without its surrounding spaces. A character in a section name gets no key in
  // its message. LF-only line ends count as lines too.
  const Case cases[] = {
      {"[Base]\r\nSTMSG=ok\r\n HTPURL = a\xF0\x9F\x98\x80z\r\n",
       "c.ini line 3: the value of HTPURL holds \"\xF0\x9F\x98\x80\", a character GBK lacks"},
      {"[B\xF0\x9F\x98\x80]\nA=1\n", "c.ini line 1: \"\xF0\x9F\x98\x80\" is a character GBK lacks"},
      // The command password's text is not shown.
      {"[Base]\nCMDPW=\xF0\x9F\x98\x80\n", "c.ini line 2: the value of CMDPW holds a character GBK lacks"},
  };
  for (const Case& c : cases) {
    gbk = "untouched";
    EXPECT_EQ(ConfigTextAsGbk(c.text, "c.ini", TFileEncoding::Utf8, gbk), c.why);
    EXPECT_EQ(gbk, "untouched");
  }
}

}  // namespace
}  // namespace dtu::cli
