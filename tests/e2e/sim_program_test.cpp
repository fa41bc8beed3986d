// The dtusim program over its pseudo-terminal: start, stop, dialogue, faults,
// bad input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "ModuleDriver.h"
#include "SimSession.h"
#include "common/TempDir.h"
#include "support/Gbk.h"
#include "support/Version.h"

namespace dtu::sim::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using simpeer::NowMs;

// readlink does not NUL-terminate, so the returned length builds the string; one byte of the
// buffer is kept back, and any failure, such as a path that is not a link, gives an empty string.
std::string LinkTarget(const std::string& link) {
  char target[256];
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// Standard output and error go to /dev/null and there is no standard input; the result is the raw
// wait status, or -1 when the spawn failed. The parent closes its copy of /dev/null right after
// the spawn.
int RunToExit(const std::vector<std::string>& argv) {
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = simpeer::Spawn(argv, -1, devNull, devNull);
  close(devNull);
  return pid < 0 ? -1 : simpeer::WaitExit(pid, kWaitMs);
}

// Runs the program to its end; its exit status (-1 when it did not end
// normally), standard output and error.
struct Finished {
  int code = -1;
  std::string out;
  std::string err;
};
// Both capture files are truncated on each call, so a second run in the same directory overwrites
// the first. The code stays -1 when the wait fails or the program did not exit normally, for
// example when a signal killed it.
Finished RunCaptured(const TempDir& dir, const std::vector<std::string>& argv) {
  const std::string outPath = dir.File("run.out");
  const std::string errPath = dir.File("run.err");
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = simpeer::Spawn(argv, -1, out, err);
  close(out);
  close(err);
  Finished run;
  const int status = pid < 0 ? -1 : simpeer::WaitExit(pid, kWaitMs);
  if (status >= 0 && WIFEXITED(status)) run.code = WEXITSTATUS(status);
  run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(errPath);
  return run;
}

// CPU time the process has used so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold spaces or ')', so parsing starts two
  // characters past the last ')', skipping ") ". The first token there is field 3, the state.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    // Fields 14 and 15 are user and system time in clock ticks.
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  // Ticks divided by ticks per second: for example, 250 ticks at 100 per second give 2.5 s.
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(SimProgram, PrintsItsTerminalLinksItAndStopsCleanlyOnSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    TempDir dir;
    std::string link = dir.File("module");
    // Only a link is ever replaced: a file in the way is an error.
    WriteFileBytes(link, "stale");
    // An ordinary file at the link path makes the program exit with 1 and leaves the file as it
    // was; usage errors exit with 2.
    int refused = RunToExit({kSimProgram, "--link", link});
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), 1);
    EXPECT_EQ(ReadFileBytes(link), "stale");
    unlink(link.c_str());
    symlink("/dev/null", link.c_str());  // a stale link of an earlier run is replaced

    simpeer::SimProcess sim;
    ASSERT_TRUE(sim.Start(kSimProgram, {"--link", link}, kWaitMs));
    // rfind with position 0 tests a prefix: the terminal must be a /dev/pts device.
    EXPECT_EQ(sim.Path().rfind("/dev/pts/", 0), 0u) << sim.Path();
    EXPECT_EQ(LinkTarget(link), sim.Path());
    // Both SIGTERM and SIGINT must end the program with exit status 0 and remove the link.
    int status = sim.Stop(sig);
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "link left behind";
  }
}

TEST(SimProgram, OptionsAreCheckedAndExplained) {
  int help = RunToExit({kSimProgram, "--help"});
  ASSERT_TRUE(WIFEXITED(help));
  EXPECT_EQ(WEXITSTATUS(help), 0);
  // Each bad argument list must give exit status 2: an unknown option, values that are refused, or
  // "--latency" without its value. bad[1] names the case in the failure message.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--bogus"}, {"--baud", "fast"}, {"--err", "NOPE"},
                                       {"--silent", "VER"}, {"--family", "kind9"}, {"--latency"}}) {
    bad.insert(bad.begin(), kSimProgram);
    int status = RunToExit(bad);
    ASSERT_TRUE(WIFEXITED(status)) << bad[1];
    EXPECT_EQ(WEXITSTATUS(status), 2) << bad[1];
  }
}

TEST(SimProgram, VersionAndUsageErrorsAsEveryProgramGivesThem) {
  TempDir dir;
  const Finished version = RunCaptured(dir, {kSimProgram, "--version"});
  EXPECT_EQ(version.code, 0);
  // The version output must start with "dtusim ", the version text and a newline.
  EXPECT_EQ(version.out.rfind("dtusim " + FileVersionText() + "\n", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("Apache License, Version 2.0"), std::string::npos) << version.out;
  const Finished help = RunCaptured(dir, {kSimProgram, "--help"});
  EXPECT_NE(help.out.find("  --version"), std::string::npos) << help.out;
  const std::pair<std::string, std::string> cases[] = {
      {"--frobnicate", "dtusim: unknown option '--frobnicate'\n"},
      {"ttyS0", "dtusim: unexpected argument 'ttyS0'\n"},
  };
  // A usage error writes nothing to standard output, puts the message and the help hint on
  // standard error, and exits with 2.
  for (const auto& [argument, error] : cases) {
    const Finished run = RunCaptured(dir, {kSimProgram, argument});
    EXPECT_EQ(run.code, 2) << argument;
    EXPECT_EQ(run.out, "") << argument;
    EXPECT_EQ(run.err, error + "Try 'dtusim --help'.\n");
  }
}

TEST(SimProgram, DialogueOverTheTerminal) {
  SimSession s({});
  ASSERT_TRUE(s.Ok());
  s.EnterConfiguration();
  EXPECT_EQ(s.AskLine("AT+VER?\r\n"), "AT+VER?\r\n" + Value("VER", "V2.2.6"));
  std::string text = Gbk("远程数据终端：一号");
  // The GBK bytes of the text are stored and read back unchanged.
  EXPECT_EQ(s.AskLine("AT+STMSG=" + text + "\r\n"), "AT+STMSG=" + text + "\r\n" + kOk);
  EXPECT_EQ(s.AskLine("AT+STMSG?\r\n"), "AT+STMSG?\r\n" + Value("STMSG", text));
  // A value that does not parse gives +ERR:4; an unknown name (below) gives +ERR:2.
  EXPECT_EQ(s.AskLine("AT+SOCKATO=abc\r\n"), "AT+SOCKATO=abc\r\n" + Err(4));
  // From here on echo is off, so the later replies carry no copy of the command.
  EXPECT_EQ(s.AskLine("AT+E=OFF\r\n"), "AT+E=OFF\r\n" + kOk);
  EXPECT_EQ(s.AskLine("AT+NOSUCH?\r\n"), Err(2));
  EXPECT_EQ(s.AskLine("AT+SMSEND=8610086," + Gbk("查询余额") + "\r\n"), kOk);
  EXPECT_EQ(s.AskLine("AT+ENTM\r\n"), kOk);
  EXPECT_EQ(simpeer::Escape(s.Fd(), kWaitMs), "a");
}

TEST(SimProgram, SurvivesThePeerClosingAndReopening) {
  SimSession s({});
  ASSERT_TRUE(s.Ok());
  s.EnterConfiguration();
  s.CloseTerminal();
  // CPU time is sampled across 2 s with the peer gone; less than 1 s used shows the program is not
  // busy-looping on the hang-up.
  double before = CpuSeconds(s.Process().Pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  ASSERT_TRUE(s.Process().Running());
  // Without a peer the program waits instead of spinning on the hang-up.
  EXPECT_LT(CpuSeconds(s.Process().Pid()) - before, 1.0);
  s.Reopen();
  ASSERT_GE(s.Fd(), 0);
  EXPECT_EQ(s.AskLine("AT+WKMOD?\r\n"), "AT+WKMOD?\r\n" + Value("WKMOD", "NET"));
  // Reopened many times in a row, it keeps serving.
  for (int i = 0; i < 20; ++i) s.Reopen();
  EXPECT_EQ(s.AskLine("AT+WKMOD?\r\n"), "AT+WKMOD?\r\n" + Value("WKMOD", "NET"));
}

TEST(SimProgram, RestartSendsTheStartupMessageOrEntersTheBootLoader) {
  SimSession s({"--restart-ms", "200"});
  ASSERT_TRUE(s.Ok());
  s.EnterConfiguration();
  s.AskLine("AT+E=OFF\r\n");
  s.AskLine("AT+STMSG=READY\r\n");
  // Ask reads until "READY\r\n" arrives: the OK, then, after the 200 ms restart, the startup
  // message just stored.
  EXPECT_EQ(s.Ask("AT+Z\r\n", "READY\r\n"), kOk + "READY\r\n");

  SimSession boot({"--restart-ms", "200", "--boot-on-restart"});
  ASSERT_TRUE(boot.Ok());
  boot.EnterConfiguration();
  // With --boot-on-restart the restart ends in the boot menu; Ask stops at the menu's closing
  // text.
  std::string answer = boot.Ask("AT+Z\r\n", "module\r\n>");
  EXPECT_EQ(answer, "AT+Z\r\n" + kOk + std::string(kBootMenu));
}

TEST(SimProgram, LatencySplitErrorsSilenceAndGarbage) {
  TempDir dir;
  SimSession s({"--latency", "400", "--split-replies", "300", "--err", "HTPTO:7", "--silent", "SN:1", "--garbage",
                "32", "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(s.Ok());
  s.EnterConfiguration();
  std::int64_t start = NowMs();
  std::string answer = s.AskLine("AT+WKMOD?\r\n");
  // 400 ms of latency plus the 300 ms split gap, less 50 ms of slack: at least 650 ms.
  EXPECT_GE(NowMs() - start, 400 + 300 - 50);  // latency, then the second half
  std::string reply = Value("WKMOD", "NET");
  ASSERT_TRUE(answer.ends_with(reply)) << answer;
  std::string noise = answer.substr(0, answer.size() - reply.size());
  ASSERT_EQ(noise.rfind("AT+WKMOD?\r\n", 0), 0u);
  // 11 is the length of "AT+WKMOD?\r\n", and 32 comes from --garbage 32.
  EXPECT_EQ(noise.size(), 11u + 32u);  // echo, then the random bytes
  // The random bytes after the echo hold no '+', so they cannot be taken for the start of a reply.
  EXPECT_EQ(noise.find('+', 11), std::string::npos);

  EXPECT_TRUE(s.AskLine("AT+HTPTO?\r\n").ends_with(Err(7)));
  s.Write("AT+SN?\r\n");
  // The first AT+SN? gets no bytes at all within 1.5 s; the repeat below is answered normally.
  EXPECT_EQ(simpeer::ReadFor(s.Fd(), 1500), "");  // silence, not even the echo
  EXPECT_TRUE(s.AskLine("AT+SN?\r\n").ends_with(Value("SN", "01201725080800012345")));

  // The transcript shows the reply in two chunks; the second leaves no
  // earlier than latency and gap after the query was read.
  std::string transcript = ReadFileBytes(dir.File("t.txt"));
  std::istringstream lines(transcript);
  std::vector<std::tuple<double, std::string, std::string>> chunks;  // time, RX/TX, bytes
  // Each transcript line is read as time, kind, bytes. The bytes start three characters after the
  // kind: its two letters and a space. Lines other than RX and TX are skipped.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    double time = 0;
    std::string kind;
    fields >> time >> kind;
    if (kind == "RX" || kind == "TX") chunks.emplace_back(time, kind, line.substr(line.find(kind) + 3));
  }
  auto query = std::find_if(chunks.begin(), chunks.end(),
                            [](auto& c) { return std::get<1>(c) == "RX" && std::get<2>(c) == "AT+WKMOD?\\r\\n"; });
  ASSERT_NE(query, chunks.end()) << transcript;
  // The split cuts the reply after "NE"; the next chunk must hold the rest.
  auto first = std::find_if(query, chunks.end(), [](auto& c) { return std::get<2>(c) == "\\r\\n+WKMOD:NE"; });
  ASSERT_NE(first, chunks.end()) << transcript;
  ASSERT_NE(first + 1, chunks.end());
  EXPECT_EQ(std::get<2>(*(first + 1)), "T\\r\\n\\r\\nOK\\r\\n\\r\\n");
  // 0.69 s is the 400 ms latency plus the 300 ms gap, less 10 ms of slack, counted from when the
  // query was read.
  EXPECT_GE(std::get<0>(*(first + 1)) - std::get<0>(*query), 0.69);
}

TEST(SimProgram, LineRateEmulationTakesTenBitsPerByte) {
  SimSession s({"--baud", "1200"});
  ASSERT_TRUE(s.Ok());
  s.EnterConfiguration();
  std::int64_t start = NowMs();
  std::string answer = s.AskLine("AT+WKMOD?\r\n");
  std::int64_t elapsed = NowMs() - start;
  EXPECT_EQ(answer, "AT+WKMOD?\r\n" + Value("WKMOD", "NET"));
  // 11 bytes in, then 11 + 26 bytes out, one after the other at 120 bytes/s.
  double lineMs = (11.0 + 37.0) * 10.0 / 1200.0 * 1000.0;
  EXPECT_GE(static_cast<double>(elapsed), 0.9 * lineMs);
}

TEST(SimProgram, BadInputOverTheTerminal) {
  SimSession s({});
  ASSERT_TRUE(s.Ok());
  s.EnterConfiguration();
  s.AskLine("AT+E=OFF\r\n");

  // A line of only CR LF: no answer at all.
  s.Write("\r\n");
  // A line holding only CR LF gets nothing back within 500 ms.
  EXPECT_EQ(simpeer::ReadFor(s.Fd(), 500), "");

  // 1 MB without a terminator: +ERR:5 once, then the line is skipped to its end.
  std::string huge(1 << 20, 'Z');
  s.Write(huge);
  // The read stops at the blank line that closes the +ERR:5 reply.
  EXPECT_EQ(simpeer::ReadUntilContains(s.Fd(), "\r\n\r\n", kWaitMs), Err(5));
  // This CR LF ends the overlong line, so the query after it is answered alone; with echo off the
  // reply has no echo.
  s.Write("\r\n");
  EXPECT_EQ(s.AskLine("AT+WKMOD?\r\n"), Value("WKMOD", "NET"));

  // Binary garbage, NUL bytes included: refused line by line, nothing more.
  std::mt19937 random(11);
  std::string noise;
  for (int i = 0; i < 65536; ++i) noise += static_cast<char>(random() & 0xFF);
  s.Write(noise + "\r\n");
  // However many refusals are still on their way, the answer comes after them.
  s.Write("AT+WKMOD?\r\n");
  // Reading goes on until the buffer ends with the WKMOD reply, however many refusals come first.
  const std::string answer = simpeer::ReadUntil(
      s.Fd(), [](const std::string& r) { return r.ends_with(Value("WKMOD", "NET")); }, kWaitMs);
  EXPECT_TRUE(answer.ends_with(Value("WKMOD", "NET"))) << answer.size();
  // The program must still be running after the flood.
  EXPECT_TRUE(s.Process().Running());
}

}  // namespace
}  // namespace dtu::sim::test
