// The module link's report of the line: what the window and dtuctl log when
// the port opens, closes, fails, is written to or goes away. A real
// component on pseudo-terminals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/ManualLoop.h"
#include "serial/PtyPair.h"
#include "session/ModuleLink.h"

namespace dtu::test {
namespace {

// No language table: LangText gives the keys themselves.
constexpr int kWaitMs = 10000;

class LinkLog : public IDialogLog {
 public:
  void LogReceived(std::string_view t) override { Lines.push_back("green " + std::string(t)); }
  void LogSent(std::string_view t) override { Lines.push_back("blue " + std::string(t)); }
  void LogInfo(std::string_view t) override { Lines.push_back("info " + std::string(t)); }
  void LogError(std::string_view t) override { Lines.push_back("red " + std::string(t)); }
  std::vector<std::string> Lines;
};

class ModuleLinkOnPty : public ::testing::Test {
 protected:
  TLineOptions Line(std::string port) const {
    TLineOptions line;
    line.Port = std::move(port);
    line.Baud = 9600;
    return line;
  }

  ManualMainThread main;
  ManualTimerFactory timers;
  PtyPair pty;
  LinkLog log;
  TModuleFamily family;
  TModuleLink link{main, timers, log, family};
};

TEST_F(ModuleLinkOnPty, OpenSendAndCloseAreLogged) {
  link.Port().SendText("AT\r\n");  // closed
  ASSERT_TRUE(link.Open(Line(pty.SlavePath())));
  link.Port().SendText("AT\r\n");
  link.Port().SendText("");  // nothing at all
  EXPECT_EQ(pty.Read(4, kWaitMs), "AT\r\n");
  link.CloseAndReport();
  link.CloseAndReport();  // a second close finds nothing to close, and says so as the first
  const std::vector<std::string> expected = {"red info_ComNoOpen", "info info_ComOpenYes", "blue AT\r\n",
                                             "info info_ComCloseYes", "info info_ComCloseYes"};
  EXPECT_EQ(log.Lines, expected);
}

TEST_F(ModuleLinkOnPty, AFailedOpenLogsTheCatalogueLineAndEachLineOfTheReason) {
  ASSERT_FALSE(link.Open(Line("/dev/ttyDOESNOTEXIST7")));
  ASSERT_EQ(log.Lines.size(), 2u);
  EXPECT_EQ(log.Lines[0], "red info_ComOpenNo");
  EXPECT_NE(log.Lines[1].find("red "), std::string::npos);
  EXPECT_NE(log.Lines[1].find("No such file or directory"), std::string::npos) << log.Lines[1];

  // The reason of a busy port runs over several lines: one red line each.
  ASSERT_TRUE(link.Open(Line(pty.SlavePath())));
  LinkLog otherLog;
  TModuleLink other{main, timers, otherLog, family};
  ASSERT_FALSE(other.Open(Line(pty.SlavePath())));
  const std::string& reason = other.Control().LastOpenFailure();
  ASSERT_EQ(otherLog.Lines.size(), 1 + static_cast<std::size_t>(std::count(reason.begin(), reason.end(), '\n')) + 1)
      << reason;
  for (const std::string& line : otherLog.Lines) EXPECT_EQ(line.rfind("red ", 0), 0u) << line;
}

TEST_F(ModuleLinkOnPty, EveryOpenLeavesTheReplyTimerAt5000Stopped) {
  ITimer& replyTimer = link.CommandEngine().Sequencer().tmrRcv();
  replyTimer.SetInterval(1000);
  replyTimer.Start();
  ASSERT_TRUE(link.Open(Line(pty.SlavePath())));
  EXPECT_EQ(replyTimer.Interval(), 5000);
  EXPECT_FALSE(replyTimer.IsActive());

  // Also the silent reopen after a line error, which logs nothing.
  replyTimer.SetInterval(1000);
  replyTimer.Start();
  log.Lines.clear();
  link.Comm().OnReceiveError(&link.Comm(), CE_FRAME);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(replyTimer.Interval(), 5000);
  EXPECT_FALSE(replyTimer.IsActive());
  EXPECT_TRUE(log.Lines.empty());
}

TEST_F(ModuleLinkOnPty, ALostDeviceIsLoggedWithItsPathBeforeTheLinkTellsItsUser) {
  std::vector<std::string> linesWhenTold;
  link.OnPortLost = [&] { linesWhenTold = log.Lines; };
  ASSERT_TRUE(link.Open(Line(pty.SlavePath())));
  log.Lines.clear();
  pty.CloseMaster();
  ASSERT_TRUE(main.RunUntil([&] { return !linesWhenTold.empty(); }, kWaitMs));
  EXPECT_FALSE(link.IsOpen());
  ASSERT_EQ(linesWhenTold.size(), 2u);
  EXPECT_EQ(linesWhenTold[0], "red info_ComNoOpen");
  EXPECT_EQ(linesWhenTold[1].rfind("red " + pty.SlavePath() + ": connection lost (", 0), 0u) << linesWhenTold[1];
}

}  // namespace
}  // namespace dtu::test
