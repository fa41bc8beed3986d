// dtuctl end to end: the program run as a process against dtusim modules,
// its exit status, output and the modules' stores checked afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "common/HoldingProcess.h"
#include "serial/PortHolders.h"
#include "cli/CliOptions.h"
#include "support/IniFile.h"
#include "support/Gbk.h"
#include "support/Version.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;

const std::string kMessage = Gbk("模块已上线，欢迎使用");

// Values the query script reads and that the set script writes back in NET
// mode with the advanced parameters shown.
const Lines kNetNames = {"WKMOD",  "SOCKAEN", "SOCKA",  "SOCKASL", "SOCKATO", "SOCKBEN", "SOCKB",   "SOCKBTO",
                         "SOCKCEN", "SOCKDEN", "HEARTEN", "HEARTTM", "HEARTDT", "HEARTSND", "REGEN",  "SOCKIND",
                         "UART",   "UARTFT",  "UARTFL", "RFCEN",   "E",       "CMDPW",   "STMSG",   "APN"};

Lines SeedLines() {
  return {"AT+WKMOD=NET\r\n",      "AT+SOCKA=UDP,10.1.2.3,4059\r\n", "AT+SOCKBEN=ON\r\n",
          "AT+SOCKB=TCP,host.example,80\r\n", "AT+SOCKBTO=17\r\n",     "AT+HEARTTM=77\r\n",
          "AT+HEARTDT=414243\r\n", "AT+UARTFT=120\r\n",             "AT+STMSG=" + kMessage + "\r\n",
          "AT+APN=CMIOT,user,pw\r\n"};
}

bool AllOk(const Lines& answers) {
  for (const std::string& a : answers)
    if (!a.ends_with("\r\nOK\r\n\r\n")) return false;
  return !answers.empty();
}

TEST(DtuctlEndToEnd, QueryWritesTheModulesParametersAsCfgIni) {
  TempDir dir;
  Module module({});
  ASSERT_TRUE(module.Ok());
  ASSERT_TRUE(AllOk(module.Talk(SeedLines())));

  const std::string file = dir.File("a.ini");
  const CtlResult run = RunCtl(dir, {"query", "--port", module.Path(), "-o", file});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("parameters written to " + file), std::string::npos) << run.out;

  const TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("WKMOD", "WKMOD", ""), "NET");
  EXPECT_EQ(ini.ReadString("Socket", "SOCKA", ""), "UDP,10.1.2.3,4059");
  EXPECT_EQ(ini.ReadString("Socket", "SOCKBEN", ""), "ON");
  EXPECT_EQ(ini.ReadString("Socket", "SOCKB", ""), "TCP,host.example,80");
  EXPECT_EQ(ini.ReadString("Socket", "SOCKBTO", ""), "17");
  EXPECT_EQ(ini.ReadString("Heart", "HEARTTM", ""), "77");
  // The query ticks the hex box, so the data stays in its hex form.
  EXPECT_EQ(ini.ReadString("Heart", "HEARTDT", ""), "414243");
  EXPECT_EQ(ini.ReadString("System", "HeartDtHex", ""), "ON");
  EXPECT_EQ(ini.ReadString("Base", "UARTFT", ""), "120");
  EXPECT_EQ(ini.ReadString("Base", "STMSG", ""), kMessage);  // GBK bytes in the file
  EXPECT_EQ(ini.ReadString("Base", "APN", ""), "CMIOT,user,pw");
  EXPECT_EQ(ini.ReadString("OpenUart", "ComName", ""), module.Path());
  // What the module does not hold comes as the window has it with no Cfg.ini.
  EXPECT_EQ(ini.ReadString("System", "ReadTimeHelp", ""), "1");

  // Without -o the same file goes to stdout.
  const CtlResult printed = RunCtl(dir, {"query", "--port", module.Path()});
  ASSERT_EQ(printed.exitCode, 0) << printed.err;
  EXPECT_EQ(printed.out, ReadFileBytes(file));
}

TEST(DtuctlEndToEnd, ApplyCopiesAChangedFileIntoASecondModule) {
  TempDir dir;
  Module first({});
  Module second({"--transcript", dir.File("second.txt")});
  ASSERT_TRUE(first.Ok() && second.Ok());
  ASSERT_TRUE(AllOk(first.Talk(SeedLines())));

  const std::string file = dir.File("first.ini");
  ASSERT_EQ(RunCtl(dir, {"query", "--port", first.Path(), "-o", file}).exitCode, 0);
  // The engineer's edits: a heartbeat interval, a new start-up message, the
  // advanced parameters switched on so they are written too, and the window's
  // language, which must not change what the tool waits for.
  {
    TIniFile ini(file);
    ini.WriteString("System", "Language", "1");
    ini.WriteString("Heart", "HEARTTM", "45");
    ini.WriteString("Base", "STMSG", Gbk("二号模块"));
    ini.WriteString("System", "ShowMore", "ON");
    ASSERT_TRUE(ini.UpdateFile().ok);
  }
  const CtlResult run = RunCtl(dir, {"apply", "--port", second.Path(), "--config", file, "--save-default"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  Lines expected = first.Values(kNetNames);
  for (std::size_t i = 0; i < kNetNames.size(); ++i) {
    if (kNetNames[i] == "HEARTTM") expected[i] = "45";
    if (kNetNames[i] == "STMSG") expected[i] = Gbk("二号模块");
  }
  const Lines actual = second.Values(kNetNames);
  for (std::size_t i = 0; i < kNetNames.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << kNetNames[i];

  // Saved as the user default, after the set script.
  const std::string transcript = ReadFileBytes(dir.File("second.txt"));
  const std::size_t lastSet = transcript.rfind("RX AT+APN=");
  const std::size_t save = transcript.find("RX AT+CFGTF\\r\\n");
  ASSERT_NE(lastSet, std::string::npos);
  EXPECT_NE(save, std::string::npos);
  EXPECT_GT(save, lastSet);
}

TEST(DtuctlEndToEnd, ApplyReportsEveryErrorAnswerAndSkipsSavingTheDefault) {
  TempDir dir;
  Module module({"--err", "HEARTTM", "--err", "UARTFT:4", "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const std::string file = dir.File("cfg.ini");
  WriteFileBytes(file, "[WKMOD]\r\nWKMOD=NET\r\n[Heart]\r\nHEARTTM=60\r\n");

  const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", file, "--save-default", "--json"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // Each refused line with the answer (behind the module's echo).
  const std::size_t heart = run.out.find("{\"sent\":\"AT+HEARTTM=60\\r\\n\",\"reply\":\"");
  ASSERT_NE(heart, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("+ERR:6", heart), run.out.find("+ERR:"));
  const std::size_t uart = run.out.find("{\"sent\":\"AT+UARTFT=50\\r\\n\",\"reply\":\"");
  ASSERT_NE(uart, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("+ERR:4", uart), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"ok\":false"), std::string::npos);
  // The run went on after each error; nothing was saved as the default.
  const std::string transcript = ReadFileBytes(dir.File("t.txt"));
  EXPECT_NE(transcript.find("RX AT+UARTFL="), std::string::npos);
  EXPECT_EQ(transcript.find("CFGTF"), std::string::npos);
}

TEST(DtuctlEndToEnd, SendPrintsEachReplyAndStopsAtAnErrorAnswer) {
  TempDir dir;
  Module module({"--err", "WKMOD", "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const CtlResult run = RunCtl(dir, {"send", "--port", module.Path(), "+++", "a", "AT+VER?", "at+wkmod?", "AT+E?"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // Each text, then its reply block line by line.
  EXPECT_NE(run.out.find("> +++\na\n> a\n+ok\n> AT+VER?\n"), std::string::npos) << run.out;
  const std::size_t version = run.out.find("+VER:V2.2.6\n");
  const std::size_t query = run.out.find("> at+wkmod?\n");
  ASSERT_NE(version, std::string::npos) << run.out;
  ASSERT_NE(query, std::string::npos) << run.out;
  EXPECT_LT(version, query);
  EXPECT_NE(run.out.find("+ERR:6\n", query), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("AT+E?"), std::string::npos) << run.out;

  const std::string transcript = ReadFileBytes(dir.File("t.txt"));
  // The console's line end: "+++" and "a" bare, AT texts with CR LF.
  EXPECT_NE(transcript.find("RX +++\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("RX at+wkmod?\\r\\n"), std::string::npos);
  EXPECT_EQ(transcript.find("AT+E?"), std::string::npos) << "sent after the error";
}

TEST(DtuctlEndToEnd, SendToASilentModuleFailsAfterTheReplyTimeout) {
  TempDir dir;
  Module module({});  // in the communication state: AT text is data, nothing answers
  ASSERT_TRUE(module.Ok());
  const CtlResult run = RunCtl(dir, {"send", "--port", module.Path(), "--reply-timeout", "500", "AT+VER?"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // The line left unanswered is named, as every other failure names it.
  EXPECT_NE(run.err.find("no reply to AT+VER?\n"), std::string::npos) << run.err;
}

// A module that speaks again 100 ms after its OK (the start-up message of a
// restart) shows the way back: fast replies hand the answer over on its own,
// the read interval of 2400 baud (200 ms) takes the late text into the same
// block. --strict-timing and FastReplies=OFF in a --config file ask for it.
TEST(DtuctlEndToEnd, StrictTimingWaitsOutTheReadIntervalBehindAnAnswer) {
  TempDir dir;
  const std::string transcript = dir.File("t.txt");
  Module module({"--restart-ms", "100", "--transcript", transcript});
  ASSERT_TRUE(module.Ok());
  ASSERT_TRUE(AllOk(module.Talk({"AT+STMSG=line 7\r\n"})));
  const Lines restart{"send", "--port", module.Path(), "--baud", "2400", "+++", "a", "AT+Z"};
  // A restart is over once the module is back in its communication state
  // (and has said its start-up message); the next run begins after it.
  int started = 1;
  const auto restarted = [&] { return WaitForFileText(transcript, "NOTE communication state", ++started); };

  Lines strictArgs = restart;
  strictArgs.insert(strictArgs.begin() + 1, "--strict-timing");
  const CtlResult strict = RunCtl(dir, strictArgs);
  ASSERT_EQ(strict.exitCode, 0) << strict.out << strict.err;
  EXPECT_NE(strict.out.find("> AT+Z\nAT+Z\nOK\nline 7\n"), std::string::npos) << strict.out;
  ASSERT_TRUE(restarted());

  const CtlResult fast = RunCtl(dir, restart);
  ASSERT_EQ(fast.exitCode, 0) << fast.out << fast.err;
  EXPECT_NE(fast.out.find("> AT+Z\nAT+Z\nOK\n"), std::string::npos) << fast.out;
  EXPECT_EQ(fast.out.find("line 7"), std::string::npos) << fast.out;
  ASSERT_TRUE(restarted());

  const std::string file = dir.File("strict.ini");
  WriteFileBytes(file, "[System]\r\nFastReplies=OFF\r\n[WKMOD]\r\nWKMOD=NET\r\n[Base]\r\nSTMSG=line 7\r\n");
  const CtlResult applied =
      RunCtl(dir, {"apply", "--port", module.Path(), "--baud", "2400", "--config", file, "--restart", "-v"});
  ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
  // -v shows each block on one line, its line breaks as blanks.
  EXPECT_NE(applied.err.find("AT+Z  OK  line 7"), std::string::npos) << applied.err;
}

TEST(DtuctlEndToEnd, UpgradeTransfersTheImageToTheBootLoader) {
  TempDir dir;
  Module module({"--boot", "--image", dir.File("saved.bin"), "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  std::string image;
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7 + 3);
  WriteFileBytes(dir.File("fw.bin"), image);

  const CtlResult run = RunCtl(dir, {"upgrade", "--port", module.Path(), dir.File("fw.bin")});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("firmware upgraded in "), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("restart the module now"), std::string::npos) << run.err;
  // Three blocks, the last padded with 0x1A.
  EXPECT_EQ(ReadFileBytes(dir.File("saved.bin")), image + std::string(84, '\x1A'));
  // The restart command follows the final reply.
  const std::string transcript = ReadFileBytes(dir.File("t.txt"));
  EXPECT_NE(transcript.find("RX R\n"), std::string::npos) << transcript;
}

// A module whose application answers is taken to its boot loader by the
// tool itself: configuration state, AT+Z, then the transfer as before.
TEST(DtuctlEndToEnd, UpgradeRestartFirstTakesARunningModuleToItsBootLoader) {
  TempDir dir;
  Module module({"--boot-on-restart", "--image", dir.File("saved.bin"), "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const std::string image(200, '\x5A');
  WriteFileBytes(dir.File("fw.bin"), image);

  const CtlResult run = RunCtl(dir, {"upgrade", "--port", module.Path(), "--restart-first", dir.File("fw.bin")});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // dtuctl restarts it: the user is not asked to.
  EXPECT_EQ(run.err.find("restart the module now"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("restarting the module"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(dir.File("saved.bin")), image + std::string(56, '\x1A'));
  const std::string transcript = ReadFileBytes(dir.File("t.txt"));
  const std::size_t plus = transcript.find("RX +++\n");
  const std::size_t restart = transcript.find("RX AT+Z\\r\\n");
  ASSERT_NE(plus, std::string::npos) << transcript;
  ASSERT_NE(restart, std::string::npos) << transcript;
  EXPECT_LT(plus, restart);
}

TEST(DtuctlEndToEnd, PortsThatCannotBeOpenedExitWithTheSystemsReason) {
  struct Case {
    std::string port;
    std::string reason;
  };
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "x");
  // A port that does not exist points to the list of those that do; one
  // that exists but is no port does not.
  const Case cases[] = {{dir.File("absent-tty"), "No such file or directory (see dtuctl ports)\n"},
                        {"ttyNoSuchPort9", "/dev/ttyNoSuchPort9: No such file or directory (see dtuctl ports)\n"},
                        {dir.File("plain"), "not a serial device\n"}};
  for (const Case& c : cases) {
    const CtlResult run = RunCtl(dir, {"query", "--port", c.port});
    EXPECT_EQ(run.exitCode, 3) << c.port << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.port << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(DtuctlEndToEnd, APortHeldByAnotherProgramIsNamedOnStderr) {
  TempDir dir;
  Module module({});
  ASSERT_TRUE(module.Ok());
  const auto held = [&] { return !FindPortHolders(module.Path()).Holders.empty(); };
  {
    dtu::test::HoldingProcess locker(dtu::test::HoldingProcess::TKind::Lock, module.Path());
    ASSERT_GT(locker.Pid(), 0) << "flock (util-linux) is needed";
    ASSERT_TRUE(dtu::test::HoldingProcess::WaitUntil(held));
    const CtlResult run = RunCtl(dir, {"send", "--port", module.Path(), "+++"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("dtuctl: " + module.Path() + ": cannot open: " + module.Path() +
                           ": in use by another program: flock (pid " + std::to_string(locker.Pid()) + ")\n"),
              std::string::npos)
        << run.err;
  }
  // Without a lock the open succeeds, and the other program is named.
  dtu::test::HoldingProcess opener(dtu::test::HoldingProcess::TKind::OpenOnly, module.Path());
  ASSERT_GT(opener.Pid(), 0);
  ASSERT_TRUE(dtu::test::HoldingProcess::WaitUntil(held));
  const CtlResult run = RunCtl(dir, {"send", "--port", module.Path(), "+++", "a", "AT+VER?"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("dtuctl: " + module.Path() + ": " + module.Path() + " is also open in sleep (pid " +
                         std::to_string(opener.Pid()) + ")\n"),
            std::string::npos)
      << run.err;
}

TEST(DtuctlEndToEnd, SeveralPortsAreHandledAtOnceWithASummary) {
  TempDir dir;
  Module a({});
  Module b({"--family", "kind1"});
  ASSERT_TRUE(a.Ok() && b.Ok());
  ASSERT_TRUE(AllOk(a.Talk({"AT+HEARTTM=11\r\n"})));
  ASSERT_TRUE(AllOk(b.Talk({"AT+HEARTTM=22\r\n"})));
  const std::string missing = dir.File("gone");

  const CtlResult run = RunCtl(dir, {"query", "--port", a.Path(), "--port", missing, "--port", b.Path(), "-o",
                                     dir.File("{port}.ini")});
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  const TIniFile iniA(dir.File(PortFileTag(a.Path()) + ".ini"));
  const TIniFile iniB(dir.File(PortFileTag(b.Path()) + ".ini"));
  EXPECT_EQ(iniA.ReadString("Heart", "HEARTTM", ""), "11");
  EXPECT_EQ(iniB.ReadString("Heart", "HEARTTM", ""), "22");
  // Each module's own family.
  EXPECT_EQ(iniA.ReadString("System", "HdVerSign", ""), "HdKind3");
  EXPECT_EQ(iniB.ReadString("System", "HdVerSign", ""), "HdKind1");
  EXPECT_NE(run.err.find("2 of 3 modules done"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(a.Path() + ": done"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(missing + ": port not opened"), std::string::npos) << run.err;
}

TEST(DtuctlEndToEnd, VersionAndUnknownOptionsAsEveryProgramGivesThem) {
  TempDir dir;
  const CtlResult version = RunCtl(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("dtuctl " + FileVersionText() + "\n", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("Apache License, Version 2.0"), std::string::npos) << version.out;
  for (const Lines& args : std::vector<Lines>{{"--frobnicate"}, {"query", "--port", "p", "--frobnicate"}}) {
    const CtlResult run = RunCtl(dir, args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')).find("dtuctl: unknown option '--frobnicate'"), 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nTry 'dtuctl --help'.\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
}

TEST(DtuctlEndToEnd, UsageErrorsExitWithTwoBeforeTouchingAPort) {
  TempDir dir;
  Module module({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  WriteFileBytes(dir.File("binary.ini"), std::string("\x00\x01\x02garbage", 10));
  const std::vector<Lines> cases = {
      {"query"},
      {"query", "--port", module.Path(), "--baud", "12345"},
      {"apply", "--port", module.Path(), "--config", dir.File("missing.ini")},
      {"apply", "--port", module.Path(), "--config", dir.File("binary.ini")},
      {"upgrade", "--port", module.Path(), dir.Path()},
      {"frobnicate"},
  };
  for (const Lines& args : cases) {
    const CtlResult run = RunCtl(dir, args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << run.err;
    EXPECT_NE(run.err.find("dtuctl: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("t.txt")).find("RX "), std::string::npos) << "a port was used";
}

}  // namespace
}  // namespace dtu::cli::test
