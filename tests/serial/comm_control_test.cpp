// Connection control with a real component on pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/ManualLoop.h"
#include "lang/LangTable.h"
#include "serial/CommControl.h"
#include "serial/PtyPair.h"

namespace dtu {

// No language table is created here, so LangText gives the keys themselves.

namespace {

using test::PtyPair;
constexpr int kWaitMs = 10000;

struct LogLine {
  std::string colour;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LogLine& l) { return os << l.colour << ":" << l.text; }

class RecordingLog : public IDialogLog {
 public:
  void LogReceived(std::string_view t) override { lines.push_back({"green", std::string(t)}); }
  void LogSent(std::string_view t) override { lines.push_back({"blue", std::string(t)}); }
  void LogInfo(std::string_view t) override { lines.push_back({"info", std::string(t)}); }
  void LogError(std::string_view t) override { lines.push_back({"red", std::string(t)}); }
  std::vector<LogLine> lines;
};

class CommControlOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    control_.Toolbar.PortName = pty_.SlavePath();
    control_.Toolbar.BaudText = "9600";
    control_.Toolbar.ParityIndex = 0;
    control_.Toolbar.DataBitsIndex = 1;
    control_.Toolbar.StopBitsIndex = 0;
    control_.ReplyTimer = &timer_;
  }
  bool RunUntil(const std::function<bool()>& done) { return main_.RunUntil(done, kWaitMs); }

  test::ManualMainThread main_;
  PtyPair pty_;
  TComm cm1_{main_};
  RecordingLog log_;
  test::ManualTimer timer_;
  TCommControl control_{cm1_, log_};
};

TEST_F(CommControlOnPty, OpeningAppliesTheToolbarAndTheReadIntervalForTheBaudRate) {
  struct Case {
    const char* baud;
    std::uint32_t interval;
  };
  for (const Case& c : {Case{"1200", 200}, Case{"2400", 200}, Case{"4800", 80}, Case{"9600", 60},
                        Case{"14400", 60}, Case{"115200", 60}}) {
    control_.Toolbar.BaudText = c.baud;
    ASSERT_TRUE(control_.OpenComPort()) << c.baud << ": " << control_.LastOpenFailure();
    EXPECT_TRUE(control_.PortIsOpen());
    EXPECT_EQ(cm1_.ReadIntervalTimeout(), c.interval) << c.baud;
    EXPECT_EQ(pty_.SlaveSettings().c_ospeed, std::stoul(c.baud)) << c.baud;
  }
  // The rest of what opening sets, whatever the toolbar's flow box shows.
  EXPECT_FALSE(cm1_.Outx_CtsFlow());
  EXPECT_FALSE(cm1_.Outx_DsrFlow());
  EXPECT_EQ(cm1_.DtrControl(), TDtrControl::DtrDisable);
  EXPECT_FALSE(cm1_.TxContinueOnXoff());
  EXPECT_EQ(cm1_.RtsControl(), TRtsControl::RtsDisable);
  EXPECT_EQ(cm1_.CommName(), pty_.SlavePath());
  EXPECT_EQ(pty_.SlaveSettings().c_cflag & CRTSCTS, 0u);

  // Parity, data and stop bits by item index; no selection keeps the value.
  struct FrameCase {
    int parity, data, stop;
    bool check;
    TParity parityValue;
    TByteSize size;
    TStopBits stopBits;
  };
  for (const FrameCase& f : {FrameCase{1, 0, 1, true, TParity::Odd, TByteSize::_7, TStopBits::_2},
                             FrameCase{-1, -1, -1, true, TParity::Odd, TByteSize::_7, TStopBits::_2},
                             FrameCase{2, 1, 0, true, TParity::Even, TByteSize::_8, TStopBits::_1},
                             FrameCase{0, 1, 0, false, TParity::None, TByteSize::_8, TStopBits::_1}}) {
    control_.Toolbar.ParityIndex = f.parity;
    control_.Toolbar.DataBitsIndex = f.data;
    control_.Toolbar.StopBitsIndex = f.stop;
    ASSERT_TRUE(control_.OpenComPort());
    EXPECT_EQ(cm1_.ParityCheck(), f.check) << f.parity;
    EXPECT_EQ(cm1_.Parity(), f.parityValue) << f.parity;
    EXPECT_EQ(cm1_.ByteSize(), f.size) << f.data;
    EXPECT_EQ(cm1_.StopBits(), f.stopBits) << f.stop;
  }
}

TEST_F(CommControlOnPty, OpeningSetsTheReplyTimerTo5000Stopped) {
  timer_.SetInterval(1000);
  timer_.Start();
  ASSERT_TRUE(control_.OpenComPort());
  EXPECT_EQ(timer_.Interval(), 5000);
  EXPECT_FALSE(timer_.IsActive());
}

TEST_F(CommControlOnPty, ButtonOpenAndCloseLogTheirLines) {
  ASSERT_TRUE(control_.OpenComPortAndReport());
  control_.CloseComPortAndReport();
  EXPECT_FALSE(control_.PortIsOpen());
  EXPECT_EQ(cm1_.ComHandle(), 0u);
  control_.CloseComPortAndReport();  // a second close finds nothing to close
  const std::vector<LogLine> expected = {
      {"info", "info_ComOpenYes"}, {"info", "info_ComCloseYes"}, {"info", "info_ComCloseYes"}};
  EXPECT_EQ(log_.lines, expected);
}

TEST_F(CommControlOnPty, FailedOpenLogsTheCatalogueLineAndTheSystemsReason) {
  struct Case {
    const char* name;
    std::string port;
    std::string baud;
    std::string reasonPart;
  };
  const std::vector<Case> cases = {
      {"no port in the list", "", "9600", "/dev/"},
      {"missing device", "/dev/ttyDOESNOTEXIST7", "9600", "No such file or directory"},
      {"baud not a number", pty_.SlavePath(), "96x0", "96x0"},
      {"empty baud", pty_.SlavePath(), "", "baud rate"},
      {"zero baud", pty_.SlavePath(), "0", "baud rate"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(control_.OpenComPort()) << "first a working port";
    log_.lines.clear();
    control_.Toolbar.PortName = c.port;
    control_.Toolbar.BaudText = c.baud;
    EXPECT_FALSE(control_.OpenComPortAndReport()) << c.name;
    EXPECT_FALSE(control_.PortIsOpen()) << c.name;
    EXPECT_EQ(cm1_.ComHandle(), 0u) << c.name << ": the old port was closed first";
    ASSERT_EQ(log_.lines.size(), 2u) << c.name;
    EXPECT_EQ(log_.lines[0], (LogLine{"red", "info_ComOpenNo"})) << c.name;
    EXPECT_EQ(log_.lines[1].colour, "red") << c.name;
    EXPECT_NE(log_.lines[1].text.find(c.reasonPart), std::string::npos) << c.name << ": " << log_.lines[1].text;
    control_.Toolbar.PortName = pty_.SlavePath();
    control_.Toolbar.BaudText = "9600";
  }
}

TEST_F(CommControlOnPty, SendTextWritesExactlyLogsBlueAndRemembers) {
  control_.SendText("");
  control_.SendText("AT\r\n");  // closed
  const std::vector<LogLine> closedLines = {{"red", "info_ComNoOpen"}};
  EXPECT_EQ(log_.lines, closedLines);
  EXPECT_EQ(control_.LastSentText(), "");

  ASSERT_TRUE(control_.OpenComPort());
  log_.lines.clear();
  control_.SendText("AT\r\n");
  EXPECT_EQ(pty_.Read(4, kWaitMs), "AT\r\n");
  EXPECT_EQ(pty_.Read(1, 100), "") << "exactly four bytes";
  control_.SendText("");  // nothing at all, also while open
  const std::vector<LogLine> openLines = {{"blue", "AT\r\n"}};
  EXPECT_EQ(log_.lines, openLines);
  EXPECT_EQ(control_.LastSentText(), "AT\r\n");
  EXPECT_EQ(cm1_.LastSentText(), "AT\r\n") << "the receive side judges answers by it";
}

TEST_F(CommControlOnPty, TextLongerThanOneBlockGoesOutWhole) {
  ASSERT_TRUE(control_.OpenComPort());
  std::string text(70000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  control_.SendText(text);
  EXPECT_EQ(pty_.Read(text.size(), kWaitMs), text);
  EXPECT_EQ(control_.LastSentText(), text);
}

TEST_F(CommControlOnPty, ReceivedBlocksGoToTheDispatcher) {
  std::vector<std::string> got;
  control_.OnReceive = [&](const char* b, std::uint16_t n) { got.emplace_back(b, n); };
  ASSERT_TRUE(control_.OpenComPort());
  pty_.Write("\r\nOK\r\n");
  ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got[0], "\r\nOK\r\n");
}

TEST_F(CommControlOnPty, LineErrorReopensSilentlyWithTheCurrentSelections) {
  ASSERT_TRUE(control_.OpenComPort());
  log_.lines.clear();
  control_.Toolbar.BaudText = "4800";
  // As the component raises it on the main thread.
  cm1_.OnReceiveError(&cm1_, CE_FRAME);
  EXPECT_TRUE(control_.PortIsOpen());
  EXPECT_EQ(cm1_.ReadIntervalTimeout(), 80u);
  EXPECT_EQ(pty_.SlaveSettings().c_ospeed, 4800u);
  EXPECT_TRUE(log_.lines.empty());
  control_.SendText("x");
  EXPECT_EQ(pty_.Read(1, kWaitMs), "x");

  // A reopen that fails leaves the port closed, still without a line.
  control_.Toolbar.PortName = "/dev/ttyDOESNOTEXIST7";
  log_.lines.clear();
  cm1_.OnReceiveError(&cm1_, CE_OVERRUN);
  EXPECT_FALSE(control_.PortIsOpen());
  EXPECT_TRUE(log_.lines.empty());
}

// The user's close lets what was sent last reach the module, which reads
// only afterwards; the silent reopen after a line error drops what the old
// line could not take instead of waiting for it.
TEST_F(CommControlOnPty, TheUsersCloseDrainsALineErrorReopenDoesNotWait) {
  std::string text(6000, '\0');  // more than the pseudo-terminal's reader buffer, less than the line holds
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  // Held open meanwhile, so that the close is no hang-up of the terminal:
  // after one, the kernel may report the end to the reader before it has
  // passed on the bytes written last, whatever the writer waited for.
  const int held = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(control_.OpenComPort());
  control_.SendText(text);
  control_.SendText("R");
  control_.CloseComPortAndReport();
  EXPECT_FALSE(control_.PortIsOpen());
  const std::string got = pty_.Read(text.size() + 1, kWaitMs);
  ::close(held);
  EXPECT_EQ(got.size(), text.size() + 1);
  EXPECT_TRUE(got == text + "R");

  cm1_.SetDrainLimitMs(3600000);
  ASSERT_TRUE(control_.OpenComPort());
  for (int i = 0; i < 200; ++i) control_.SendText(text);  // far more than the line holds unread
  const auto started = std::chrono::steady_clock::now();
  cm1_.OnReceiveError(&cm1_, CE_FRAME);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(cm1_.DrainLimitMs()));
  EXPECT_TRUE(control_.PortIsOpen());
}

TEST_F(CommControlOnPty, LostDeviceClosesThePortAndSaysWhy) {
  int lost = 0;
  control_.OnPortLost = [&] { ++lost; };
  ASSERT_TRUE(control_.OpenComPortAndReport());
  log_.lines.clear();
  pty_.CloseMaster();
  ASSERT_TRUE(RunUntil([&] { return lost > 0; }));
  EXPECT_FALSE(control_.PortIsOpen());
  EXPECT_EQ(cm1_.ComHandle(), 0u);
  ASSERT_EQ(log_.lines.size(), 2u);
  EXPECT_EQ(log_.lines[0], (LogLine{"red", "info_ComNoOpen"}));
  EXPECT_EQ(log_.lines[1].colour, "red");
  EXPECT_EQ(log_.lines[1].text.rfind(pty_.SlavePath() + ": ", 0), 0u) << log_.lines[1].text;

  // Sends are no longer reported as sent.
  log_.lines.clear();
  control_.SendText("AT\r\n");
  const std::vector<LogLine> expected = {{"red", "info_ComNoOpen"}};
  EXPECT_EQ(log_.lines, expected);
  main_.RunUntil([] { return false; }, 100);
  EXPECT_EQ(lost, 1);
}

TEST(TransferReadInterval, ThreeAndAHalfCharacterTimesRoundedUpAndAtLeast2Ms) {
  struct Case {
    std::uint32_t baud;
    TByteSize size;
    TParity parity;
    TStopBits stop;
    std::uint32_t ms;
  };
  const Case cases[] = {
      {2400, TByteSize::_8, TParity::None, TStopBits::_1, 15},    // 10 bits: 14.58 ms
      {1200, TByteSize::_7, TParity::Even, TStopBits::_2, 33},    // 11 bits: 32.08 ms
      {1200, TByteSize::_8, TParity::None, TStopBits::_1_5, 31},  // 10.5 bits: 30.63 ms
      {4800, TByteSize::_8, TParity::Odd, TStopBits::_1, 9},      // 11 bits: 8.02 ms
      {9600, TByteSize::_8, TParity::None, TStopBits::_1, 4},     // 3.65 ms
      {19200, TByteSize::_8, TParity::None, TStopBits::_1, 2},    // 1.82 ms: the floor
      {115200, TByteSize::_8, TParity::None, TStopBits::_1, 2},
      {460800, TByteSize::_7, TParity::None, TStopBits::_1, 2},
      {3500, TByteSize::_5, TParity::None, TStopBits::_1, 7},     // 7 bits: exactly 7 ms
  };
  for (const Case& c : cases) {
    TLineSettings line;
    line.BaudRate = c.baud;
    line.ByteSize = c.size;
    line.Parity = c.parity;
    line.StopBits = c.stop;
    EXPECT_EQ(TransferReadInterval(line), c.ms) << c.baud << " baud";
  }
}

TEST_F(CommControlOnPty, TransferLineShortensTheReadIntervalAndGivesTheBaudRatesBack) {
  std::vector<std::string> got;
  control_.OnReceive = [&](const char* b, std::uint16_t n) { got.emplace_back(b, n); };
  control_.Toolbar.BaudText = "2400";
  ASSERT_TRUE(control_.OpenComPort());
  ASSERT_EQ(cm1_.ReadIntervalTimeout(), 200u);

  EXPECT_TRUE(cm1_.FastReplies());

  control_.SetTransferLine(true);
  EXPECT_EQ(cm1_.ReadIntervalTimeout(), 15u);
  EXPECT_TRUE(cm1_.LowLatency());
  EXPECT_TRUE(cm1_.LoneRepliesAtOnce());
  EXPECT_FALSE(cm1_.FastReplies()) << "a transfer keeps its own rules";
  // The short gap cuts at once: two writes 120 ms apart are two replies.
  pty_.Write("\x06");
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  pty_.Write("\x06");
  ASSERT_TRUE(RunUntil([&] { return got.size() == 2; })) << got.size();

  // A reopen (after a line error, say) at another rate keeps the transfer's gap, for that rate.
  control_.Toolbar.BaudText = "9600";
  ASSERT_TRUE(control_.OpenComPort());
  EXPECT_EQ(cm1_.ReadIntervalTimeout(), 4u);
  EXPECT_TRUE(cm1_.LowLatency());

  EXPECT_FALSE(cm1_.FastReplies());

  control_.SetTransferLine(false);
  EXPECT_EQ(cm1_.ReadIntervalTimeout(), 60u);
  EXPECT_FALSE(cm1_.LowLatency());
  EXPECT_FALSE(cm1_.LoneRepliesAtOnce());
  EXPECT_TRUE(cm1_.FastReplies());
  // Ended while closed: the next open has the interval for its rate.
  control_.SetTransferLine(true);
  control_.CloseComPort();
  control_.SetTransferLine(false);
  control_.Toolbar.BaudText = "4800";
  ASSERT_TRUE(control_.OpenComPort());
  EXPECT_EQ(cm1_.ReadIntervalTimeout(), 80u);
  EXPECT_FALSE(cm1_.LowLatency());

  // Without fast replies in the selections, the end of a transfer does not bring them.
  control_.Toolbar.FastReplies = false;
  ASSERT_TRUE(control_.OpenComPort());
  EXPECT_FALSE(cm1_.FastReplies());
  control_.SetTransferLine(true);
  control_.SetTransferLine(false);
  EXPECT_FALSE(cm1_.FastReplies());
}

}  // namespace
}  // namespace dtu
