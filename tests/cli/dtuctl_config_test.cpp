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

TEST(DtuctlConfig, ALineBreakInAValueIsRefusedBeforeAnythingIsSent) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  struct Case {
    std::string text;
    std::string key;
  };
  const Case cases[] = {
      {"[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=x\rAT+CLEAR\r\n", "STMSG"},
      {"[WKMOD]\r\nWKMOD=HTTPD\r\n[HTTPD]\r\nHTPURL=/a\rAT+Z\r\n", "HTPURL"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.File("bad.ini"), c.text);
    const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("bad.ini")});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("the value of " + c.key + " holds a line break"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")).find("RX "), std::string::npos) << "something was sent";
}

TEST(DtuctlConfig, AnyParameterKeyMakesAConfiguration) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  WriteFileBytes(dir.File("only.ini"), "[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=hello\r\n");
  const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("only.ini")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadFileBytes(dir.File("t.txt")).find("RX AT+STMSG=hello\\r\\n"), std::string::npos);

  // The window's own settings alone would send every parameter at its default.
  WriteFileBytes(dir.File("window.ini"), "[System]\r\nShowMore=ON\r\n[OpenUart]\r\nBaudRate=9600\r\n");
  const CtlResult refused = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("window.ini")});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("holds no parameters"), std::string::npos) << refused.err;
}

TEST(DtuctlConfig, PortsThatWouldShareAnOutputFileAreRefusedBeforeOpening) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const std::string path = module.Path();  // /dev/pts/N
  const CtlResult run =
      RunCtl(dir, {"query", "--port", path, "--port", path.substr(5), "-o", dir.File("{port}.ini")});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("would both be written to"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")).find("RX "), std::string::npos) << "a port was used";
}

}  // namespace
}  // namespace dtu::cli::test
