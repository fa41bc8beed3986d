// dtuctl reports success only for what it saw: every line answered as it
// should be, every value read back, every file whole; a configuration that
// would not go out as written is refused before anything is sent.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "ScriptedModule.h"
#include "support/IniFile.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;

bool Holds(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

const std::string kNet = "[WKMOD]\r\nWKMOD=NET\r\n";

// A version that is no "+VER:" reply: nothing is applied, saved, restarted
// or written.
TEST(DtuctlEvidence, AVersionReplyNotUnderstoodEndsTheRun) {
  ScriptedModule module([](const std::string& text, int) -> std::optional<std::string> {
    if (text == "AT+VER?\r\n") return "V2.2.6\r\n\r\nOK\r\n\r\n";
    return std::nullopt;
  });
  ASSERT_TRUE(module.Ok());
  TempDir dir;
  WriteFileBytes(dir.File("cfg.ini"), kNet);
  const CtlResult applied = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("cfg.ini"), "--verify",
                                         "--save-default", "--restart", "--reply-timeout", "1000"});
  EXPECT_EQ(applied.exitCode, 1) << applied.out << applied.err;
  EXPECT_FALSE(Has(applied.out, "applied")) << applied.out;
  EXPECT_TRUE(Has(applied.err, "the module's version reply was not understood")) << applied.err;
  EXPECT_FALSE(Holds(module.Received(), "AT+CFGTF\r\n"));
  EXPECT_FALSE(Holds(module.Received(), "AT+Z\r\n"));

  const CtlResult queried =
      RunCtl(dir, {"query", "--port", module.Path(), "-o", dir.File("out.ini"), "--reply-timeout", "1000"});
  EXPECT_EQ(queried.exitCode, 1) << queried.err;
  EXPECT_FALSE(Exists(dir.File("out.ini")));
}

// Saving and restarting count only when answered OK.
TEST(DtuctlEvidence, ASaveWithoutItsOkIsNoSave) {
  TempDir dir;
  Module module({"--endless", "CFGTF"});
  ASSERT_TRUE(module.Ok());
  WriteFileBytes(dir.File("cfg.ini"), kNet);
  const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("cfg.ini"),
                                     "--save-default", "--reply-timeout", "1000", "--json"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "\"ok\":false")) << run.out;
  EXPECT_TRUE(Has(run.err, "AT+CFGTF")) << run.err;
}

// A value that came with an error answer leaves a hole: no file is written.
TEST(DtuctlEvidence, AQueryWithAGapWritesNoFile) {
  TempDir dir;
  Module module({"--err", "WKMOD"});
  ASSERT_TRUE(module.Ok());
  const CtlResult run = RunCtl(dir, {"query", "--port", module.Path(), "-o", dir.File("out.ini")});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "no value for WKMOD")) << run.err;
  EXPECT_FALSE(Exists(dir.File("out.ini")));
}

// A module that pauses in the middle of its answers, right after the echo's
// line end: the echo is not taken for the answer, so the value it really
// holds is compared, also with the read interval and on a slow line.
TEST(DtuctlEvidence, AnAnswerWithAPauseAfterItsEchoIsReadWhole) {
  const Lines variants[] = {{}, {"--strict-timing"}, {"--baud", "2400"}};
  for (const Lines& variant : variants) {
    SCOPED_TRACE(::testing::PrintToString(variant));
    // Its queries answer "1" whatever was set; the work mode's after a pause
    // behind the echo.
    ScriptedModule module([](const std::string& text, int) -> std::optional<std::string> {
      if (text != "AT+WKMOD?\r\n") return std::nullopt;
      return text + ScriptedModule::kPause + ScriptedModule::Generic(text);
    });
    ASSERT_TRUE(module.Ok());
    TempDir dir;
    WriteFileBytes(dir.File("cfg.ini"), kNet);
    Lines args = {"apply", "--port", module.Path(), "--config", dir.File("cfg.ini"), "--verify"};
    args.insert(args.end(), variant.begin(), variant.end());
    const CtlResult run = RunCtl(dir, args);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "mismatch WKMOD: sent 'NET', module has '1'")) << run.out;
    EXPECT_FALSE(Has(run.out, "verified")) << run.out;
  }
}

// Replies cut into pieces, longer than a read block, or holding many "+":
// each is read whole and kept as the module holds it.
TEST(DtuctlEvidence, RepliesSplitLongOrFullOfPlusComeWhole) {
  TempDir dir;
  const std::string url = "/api?q=a+b+c+d+e";
  Module plain({});
  Module split({"--split-replies", "100"});
  ASSERT_TRUE(plain.Ok() && split.Ok());
  for (Module* m : {&plain, &split}) {
    const Lines answers = m->Talk({"AT+HTPURL=" + url + "\r\n", "AT+WKMOD=NET\r\n"});
    ASSERT_EQ(answers.size(), 2u);
  }
  const CtlResult a = RunCtl(dir, {"query", "--port", plain.Path(), "-o", dir.File("plain.ini")});
  const CtlResult b = RunCtl(dir, {"query", "--port", split.Path(), "-o", dir.File("split.ini")});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const TIniFile plainFile(dir.File("plain.ini"));
  const TIniFile splitFile(dir.File("split.ini"));
  EXPECT_EQ(plainFile.ReadString("HTTPD", "HTPURL", ""), url);
  EXPECT_EQ(plainFile.ReadString("WKMOD", "WKMOD", ""), "NET");
  // The same file apart from the port it names.
  std::string splitText = ReadFileBytes(dir.File("split.ini"));
  const std::string plainText = ReadFileBytes(dir.File("plain.ini"));
  splitText.replace(splitText.find(split.Path()), split.Path().size(), plain.Path());
  EXPECT_EQ(splitText, plainText);

  const std::string sn(10000, '7');
  Module longSn({"--info", "SN:" + sn});
  ASSERT_TRUE(longSn.Ok());
  const CtlResult sent = RunCtl(dir, {"send", "--port", longSn.Path(), "+++", "a", "AT+SN?", "AT+VER?"});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  const std::size_t ver = sent.out.find("> AT+VER?\n");
  ASSERT_NE(ver, std::string::npos) << sent.out.substr(0, 200);
  EXPECT_NE(sent.out.find("+SN:" + sn + "\n"), std::string::npos);
  EXPECT_LT(sent.out.find("+SN:" + sn + "\n"), ver);
  EXPECT_EQ(sent.out.substr(ver).find('7'), std::string::npos) << "the rest of the SN went to the next command";
}

// What the window would not keep as written is refused before anything is
// sent, by apply and by the station at its start.
TEST(DtuctlEvidence, AConfigurationThatWouldNotGoOutAsWrittenIsRefused) {
  struct Case {
    std::string file;
    std::string said;
  };
  const Case cases[] = {
      {"[WKMOD]\r\nWKMOD=net\r\n", "WKMOD: the file says \"net\""},
      {"[WKMOD]\r\nWKMOD=BOGUS\r\n", "WKMOD: the file says \"BOGUS\""},
      {kNet + "[Socket]\r\nSOCKA=TCP,example.com,8080 ;main\r\n",
       "SOCKA: the file says \"TCP,example.com,8080 ;main\", \"TCP,,\" would be sent"},
      {kNet + "[Socket]\r\nSOCKA=TCP,example.com:8080\r\n", "SOCKA: the file says \"TCP,example.com:8080\""},
      {kNet + "[Socket]\r\nSOCKA=TCP,example.com,8080,extra\r\n", "SOCKA: the file says"},
      {kNet + "[Socket]\r\nSOCKASL=SHORTISH\r\n", "SOCKASL: the file says \"SHORTISH\", \"LONG\" would be sent"},
      {kNet + "[Heart]\r\nHEARTSND=COMX\r\n", "HEARTSND: the file says \"COMX\", \"NET\" would be sent"},
      {kNet + "[Base]\r\nSTMSG=line\rbreak\r\n", "STMSG: the file says \"line\\rbreak\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ScriptedModule module([](const std::string&, int) { return std::nullopt; });
    ASSERT_TRUE(module.Ok());
    TempDir dir;
    WriteFileBytes(dir.File("cfg.ini"), c.file);
    const CtlResult applied = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("cfg.ini")});
    EXPECT_EQ(applied.exitCode, 2) << applied.err;
    EXPECT_TRUE(Has(applied.err, c.said)) << applied.err;
    EXPECT_TRUE(module.Received().empty());

    const CtlResult station =
        RunCtl(dir, {"station", "--config", dir.File("cfg.ini"), "--dir", dir.Path(), "--log", dir.File("u.jsonl")});
    EXPECT_EQ(station.exitCode, 2) << station.err;
    EXPECT_TRUE(Has(station.err, c.said)) << station.err;
    EXPECT_FALSE(Has(station.err, "watching")) << station.err;
  }
}

}  // namespace
}  // namespace dtu::cli::test
