// dtuctl apply: what a configuration file must hold, and what it must not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtlProcess.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;

// Three files each put a CR or a NUL byte inside one value. apply must exit 2 and name the key and
// the problem on stderr.
TEST(DtuctlConfig, ALineBreakOrNulInAValueIsRefusedBeforeAnythingIsSent) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  // Pairs the file text with the phrase that stderr must contain for it.
  struct Case {
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=x\rAT+CLEAR\r\n", "the value of STMSG holds a line break"},
      {"[WKMOD]\r\nWKMOD=HTTPD\r\n[HTTPD]\r\nHTPURL=/a\rAT+Z\r\n", "the value of HTPURL holds a line break"},
      {"[System]\r\nShowMore=ON\r\n[Base]\r\nAPN=CMIOT" + std::string(1, '\0') + ",u,p\r\n",
       "the value of APN holds a NUL byte"},
  };
  for (const Case& c : cases) {
    // The same bad.ini is overwritten on each pass, so each run reads only its own case.
    WriteFileBytes(dir.File("bad.ini"), c.text);
    const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("bad.ini")});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
  }
  // Checked once, after every case has run. The module's transcript marks text it received with
  // "RX ", so any such entry from any case fails the test.
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")).find("RX "), std::string::npos) << "something was sent";
}

// One parameter key (STMSG here) is enough for apply to send it. A file holding only [System] and
// [OpenUart] keys exits 2 with "holds no parameters".
TEST(DtuctlConfig, AnyParameterKeyMakesAConfiguration) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  WriteFileBytes(dir.File("only.ini"), "[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=hello\r\n");
  const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("only.ini")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The transcript writes CR LF as the four characters \r\n, so the search text escapes the
  // backslashes.
  EXPECT_NE(ReadFileBytes(dir.File("t.txt")).find("RX AT+STMSG=hello\\r\\n"), std::string::npos);

  // The window's own settings alone would send every parameter at its default.
  WriteFileBytes(dir.File("window.ini"), "[System]\r\nShowMore=ON\r\n[OpenUart]\r\nBaudRate=9600\r\n");
  const CtlResult refused = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("window.ini")});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("holds no parameters"), std::string::npos) << refused.err;
}

// A Cfg.ini saved as UTF-8 (Notepad's default) would send its Chinese as
// UTF-8 bytes: it is refused, or converted to GBK when asked to be.
TEST(DtuctlConfig, AUtf8FileIsRefusedOrConvertedToGbk) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const std::string utf8 = "[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=\xE6\xAC\xA2\xE8\xBF\x8E\r\n";
  WriteFileBytes(dir.File("utf8.ini"), utf8);
  // Adds the UTF-8 byte order mark EF BB BF. The file is flagged as UTF-8 with the mark and
  // without it.
  WriteFileBytes(dir.File("mark.ini"), "\xEF\xBB\xBF" + utf8);
  // The four-byte UTF-8 sequence has no GBK code. STMSG sits on the file's fourth line, which is
  // where the error below points.
  WriteFileBytes(dir.File("emoji.ini"), "[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=a\xF0\x9F\x98\x80\r\n");
  for (const char* name : {"utf8.ini", "mark.ini"}) {
    const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File(name)});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // Compared whole, so the wording and the trailing newline are both fixed.
    EXPECT_EQ(run.err, "dtuctl: " + dir.File(name) + " looks like UTF-8; save it as GBK, or pass --encoding utf-8\n");
  }
  // --encoding utf-8 still exits 2 when one character cannot be mapped to GBK.
  const CtlResult lacking =
      RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("emoji.ini"), "--encoding", "utf-8"});
  EXPECT_EQ(lacking.exitCode, 2) << lacking.err;
  EXPECT_NE(lacking.err.find(dir.File("emoji.ini") +
                             " line 4: the value of STMSG holds \"\xF0\x9F\x98\x80\", a character GBK lacks\n"),
            std::string::npos)
      << lacking.err;
  // Covers all three refused runs above.
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")).find("RX "), std::string::npos) << "something was sent";

  // Converted, the module gets GBK: BBB6 D3AD for the two characters.
  const CtlResult run =
      RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("mark.ini"), "--encoding", "utf-8"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string transcript = ReadFileBytes(dir.File("t.txt"));
  EXPECT_NE(transcript.find("RX AT+STMSG=\\xBB\\xB6\\xD3\\xAD\\r\\n"), std::string::npos) << transcript;
}

TEST(DtuctlConfig, PortsThatWouldShareAnOutputFileAreRefusedBeforeOpening) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const std::string path = module.Path();  // /dev/pts/N
  // The second port is the first one with "/dev/" removed: "/dev/pts/N" becomes "pts/N". Both name
  // one device, so {port}.ini would expand to the same file for both.
  const CtlResult run =
      RunCtl(dir, {"query", "--port", path, "--port", path.substr(5), "-o", dir.File("{port}.ini")});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("would both be written to"), std::string::npos) << run.err;
  // No RX entry shows that neither form of the port was opened and written to.
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")).find("RX "), std::string::npos) << "a port was used";
}

}  // namespace
}  // namespace dtu::cli::test
