// dtuctl against misbehaving modules: every step ends by itself with exit 1
// and the reason, only an upgrade answers the boot loader, a lost module is
// reported lost, and what the module sends cannot act on the terminal.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CtlProcess.h"
#include "FakeBootLoader.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;



// Each case starts a fresh module with the case's simulator arguments and runs one dtuctl command
// with a 400 ms reply time-out. The run must end by itself with exit code 1, and its stderr must
// hold the case's reason.
TEST(DtuctlFaults, EveryStepEndsWithinItsBoundWhateverTheModuleDoes) {
  // what labels the trace, sim holds the module's arguments, command holds dtuctl's arguments with
  // CONFIG standing for the config path, and reason is a piece of stderr that must appear.
  struct Case {
    const char* what;
    Lines sim;
    Lines command;
    std::string reason;
  };
  const Lines query = {"query"};
  // The CONFIG word is swapped for the case's own cfg.ini path in the loop below, because each
  // case gets its own temporary directory.
  const Lines apply = {"apply", "--config", "CONFIG"};
  // Three of the reasons are only fragments, because the reported line or what came instead
  // depends on timing. In the latency case, 1500 ms is above the 400 ms time-out every run is
  // given, so any first command goes unanswered in time.
  const Case cases[] = {
      {"a command never answered", {"--silent", "VER:1000000"}, query, "no reply to AT+VER?"},
      {"a set line never answered", {"--silent", "HEARTTM:1000000"}, apply, "no reply to AT+HEARTTM=60"},
      {"replies slower than the time-out", {"--latency", "1500"}, query, "no reply to "},
      // What came instead of the answer is named ("no answer to ... the
      // module sent ..."), unless a loaded machine held it back altogether.
      {"noise every millisecond", {"--noise", "1"}, query, " to +++"},
      // Its reply never ends, so it is never taken for one; it goes on over the recovery.
      {"a reply that never ends", {"--endless", "VER"}, apply, " to +++"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The heartbeat of 60 written here is why the set-line case expects its reason to name
    // AT+HEARTTM=60.
    WriteFileBytes(dir.File("cfg.ini"), "[WKMOD]\r\nWKMOD=NET\r\n[Heart]\r\nHEARTTM=60\r\n");
    Module module(c.sim);
    // An ASSERT inside the loop stops the whole test, not just this case, when the module cannot
    // start.
    ASSERT_TRUE(module.Ok());
    Lines args = c.command;
    for (std::string& arg : args)
      if (arg == "CONFIG") arg = dir.File("cfg.ini");
    // The port and time-out options are appended after the command's own arguments, so apply keeps
    // its --config pair intact.
    args.insert(args.end(), {"--port", module.Path(), "--reply-timeout", "400"});
    const CtlResult run = RunCtl(dir, args);
    // The message reads an exit code of -1 as a run that did not end by itself.
    EXPECT_EQ(run.exitCode, 1) << "-1: it did not end; " << run.err;
    EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
  }
}

// A module whose reply never ends and a default module are queried in one run. The good one must
// finish and be reported done while the stuck one fails, and the partial result still makes the
// run exit 1.
TEST(DtuctlFaults, OneStuckModuleDoesNotHoldUpTheOthers) {
  TempDir dir;
  Module stuck({"--endless", "VER"});
  Module good({});
  ASSERT_TRUE(stuck.Ok() && good.Ok());
  const CtlResult run = RunCtl(dir, {"query", "--port", stuck.Path(), "--port", good.Path(), "--reply-timeout",
                                     "400", "-o", dir.File("{port}.ini")});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "1 of 2 modules done")) << run.err;
  EXPECT_TRUE(Has(run.err, good.Path() + ": done")) << run.err;
  // "failed (no " matches the start of a no-reply reason without fixing its exact wording.
  EXPECT_TRUE(Has(run.err, stuck.Path() + ": failed (no ")) << run.err;
}

// For query, apply and a raw send, a module sitting in its boot loader must stop dtuctl with exit
// 1 and that message. The transcript must show the module never read an F or a Y from it.
TEST(DtuctlFaults, OnlyAnUpgradeAnswersTheBootLoader) {
  const Lines commands[] = {
      {"query"},
      {"apply", "--config", "CONFIG"},
      {"send", "+++", "a", "AT+VER?"},
  };
  for (const Lines& command : commands) {
    SCOPED_TRACE(command[0]);
    TempDir dir;
    // apply still needs a readable config, even though it never gets as far as sending it.
    WriteFileBytes(dir.File("cfg.ini"), "[Heart]\r\nHEARTTM=60\r\n");
    Module module({"--boot", "--transcript", dir.File("t.txt")});
    ASSERT_TRUE(module.Ok());
    Lines args = command;
    for (std::string& arg : args)
      if (arg == "CONFIG") arg = dir.File("cfg.ini");
    // --port goes right after the command word, so for send it comes before the texts to send, not
    // after them.
    args.insert(args.begin() + 1, {"--port", module.Path()});
    const CtlResult run = RunCtl(dir, args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Has(run.err, "the module is in its boot loader")) << run.err;
    const std::string transcript = ReadFileBytes(dir.File("t.txt"));
    EXPECT_FALSE(Has(transcript, "RX F")) << transcript;
    EXPECT_FALSE(Has(transcript, "RX Y")) << transcript;
  }
}

// The module is started to come back in its boot loader after a restart, 50 ms later. The AT+VER?
// sent after AT+Z must meet the boot loader, and dtuctl must stop there with exit 1 instead of
// going on.
TEST(DtuctlFaults, AModuleRestartingIntoItsBootLoaderMidRunIsLeftThere) {
  TempDir dir;
  Module module({"--boot-on-restart", "--restart-ms", "50", "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const CtlResult run = RunCtl(dir, {"send", "--port", module.Path(), "+++", "a", "AT+Z", "AT+VER?"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Has(run.err, "the module is in its boot loader")) << run.err;
  const std::string transcript = ReadFileBytes(dir.File("t.txt"));
  EXPECT_FALSE(Has(transcript, "RX F")) << transcript;
}

// A fixed seed makes the random bytes repeatable, so a failure can be run again with the same
// input. With -v, module text reaches both streams. Exit 0 shows the garbage did not break the
// exchange.
TEST(DtuctlFaults, ControlCharactersFromTheModuleAreShownEscaped) {
  TempDir dir;
  // Random bytes before every reply, controls among them.
  Module module({"--garbage", "200", "--seed", "7"});
  ASSERT_TRUE(module.Ok());
  const CtlResult run = RunCtl(dir, {"send", "-v", "--port", module.Path(), "+++", "a", "AT+VER?", "AT+CSQ"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(FreeOfControls(run.out)) << run.out;
  EXPECT_TRUE(FreeOfControls(run.err)) << run.err;
  // The \x escapes prove control bytes were shown escaped rather than silently dropped.
  EXPECT_TRUE(Has(run.out, "\\x")) << run.out;
  EXPECT_TRUE(Has(run.err, "\\x")) << run.err;
  // JSON carries them escaped in its own way.
  const CtlResult json = RunCtl(dir, {"send", "--json", "--port", module.Path(), "+++", "a", "AT+VER?"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_TRUE(FreeOfControls(json.out)) << json.out;
}

// The module's line lost mid-transfer: the port's own report, not what a
// send to the closed port logs.
TEST(DtuctlFaults, AModuleLostDuringAnUpgradeIsReportedLost) {
  TempDir dir;
  FakeBootLoader boot;
  ASSERT_FALSE(boot.Path().empty());
  std::string image;
  // 1280 bytes make ten 128-byte blocks. The multiplier varies the bytes, and the cast to char
  // wraps them.
  for (int i = 0; i < 128 * 10; ++i) image += static_cast<char>(i * 13 + 1);
  WriteFileBytes(dir.File("fw.bin"), image);
  // stdout and stderr go to files rather than pipes, so the test can poll stderr while dtuctl is
  // still running.
  const int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid =
      simpeer::Spawn({kCtlProgram, "upgrade", "--port", boot.Path(), "--no-restart", dir.File("fw.bin")}, -1, out, err);
  ::close(out);
  ::close(err);
  ASSERT_GT(pid, 0);
  // Polls stderr every 10 ms, up to 2000 times (about 20 s), so the fake boot loader is only
  // driven once dtuctl holds the line.
  for (int i = 0; i < 2000 && !Has(ReadFileBytes(dir.File("err")), "waiting for the boot loader"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The result is kept and asserted only after WaitExit, so a failed ASSERT cannot return while
  // the child is still running.
  const bool underWay = boot.ToBlock(2);
  // Dropping the line here loses the module part-way through the transfer.
  boot.Hangup();
  const int status = simpeer::WaitExit(pid, kRunMs);
  ASSERT_TRUE(underWay);
  const std::string errText = ReadFileBytes(dir.File("err"));
  // status >= 0 is checked first, so a negative result from WaitExit fails before WIFEXITED reads
  // it.
  EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1) << errText;
  EXPECT_TRUE(Has(errText, "connection lost")) << errText;
  EXPECT_FALSE(Has(errText, "Serial port is not open")) << errText;
}

}  // namespace
}  // namespace dtu::cli::test
