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
#include "serial/CommControl.h"
#include "serial/PtyPair.h"

namespace dtu {

namespace {

using test::PtyPair;
constexpr int kWaitMs = 10000;

class CommControlOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    control_.Line.Port = pty_.SlavePath();
    control_.Line.Baud = 9600;
  }
  bool RunUntil(const std::function<bool()>& done) { return main_.RunUntil(done, kWaitMs); }

  test::ManualMainThread main_;
  PtyPair pty_;
  TComm cm1_{main_};
  TCommControl control_{cm1_};
};

TEST_F(CommControlOnPty, OpeningAppliesTheLineAndTheReadIntervalForTheBaudRate) {
  struct Case {
    std::uint32_t baud;
    std::uint32_t interval;
  };
  for (const Case& c : {Case{1200, 200}, Case{2400, 200}, Case{4800, 80}, Case{9600, 60}, Case{14400, 60},
                        Case{115200, 60}}) {
    control_.Line.Baud = c.baud;
    ASSERT_TRUE(control_.OpenComPort()) << c.baud << ": " << control_.LastOpenFailure();
    EXPECT_TRUE(control_.PortIsOpen());
    EXPECT_EQ(cm1_.ReadIntervalTimeout(), c.interval) << c.baud;
    EXPECT_EQ(pty_.SlaveSettings().c_ospeed, c.baud);
  }
  // The rest of what opening sets: the module has no handshake lines.
  const TLineSettings& line = cm1_.LineSettings();
  EXPECT_FALSE(line.Outx_CtsFlow);
  EXPECT_FALSE(line.Outx_DsrFlow);
  EXPECT_EQ(line.DtrControl, TDtrControl::DtrDisable);
  EXPECT_FALSE(line.TxContinueOnXoff);
  EXPECT_EQ(line.RtsControl, TRtsControl::RtsDisable);
  EXPECT_EQ(cm1_.CommName(), pty_.SlavePath());
  EXPECT_EQ(pty_.SlaveSettings().c_cflag & CRTSCTS, 0u);

  // Parity is checked whenever there is one.
  struct FrameCase {
    TParity parity;
    TByteSize size;
    TStopBits stopBits;
    bool check;
  };
  for (const FrameCase& f : {FrameCase{TParity::Odd, TByteSize::_7, TStopBits::_2, true},
                             FrameCase{TParity::Even, TByteSize::_8, TStopBits::_1, true},
                             FrameCase{TParity::None, TByteSize::_8, TStopBits::_1, false}}) {
    control_.Line.Parity = f.parity;
    control_.Line.DataBits = f.size;
    control_.Line.StopBits = f.stopBits;
    ASSERT_TRUE(control_.OpenComPort());
    EXPECT_EQ(line.ParityCheck, f.check);
    EXPECT_EQ(line.Parity, f.parity);
    EXPECT_EQ(line.ByteSize, f.size);
    EXPECT_EQ(line.StopBits, f.stopBits);
  }
}

TEST_F(CommControlOnPty, EveryOpenTellsItsUserFirst) {
  int opening = 0;
  control_.OnOpening = [&] {
    ++opening;
    EXPECT_EQ(cm1_.ComHandle(), 0u) << "the old port is closed by then";
  };
  ASSERT_TRUE(control_.OpenComPort());
  ASSERT_TRUE(control_.OpenComPort());
  cm1_.OnReceiveError(&cm1_, CE_FRAME);  // the silent reopen
  EXPECT_EQ(opening, 3);
}

TEST_F(CommControlOnPty, FailedOpenSaysWhyAndLeavesThePortClosed) {
  struct Case {
    const char* name;
    std::string port;
    std::uint32_t baud;
    std::string reasonPart;
  };
  const std::vector<Case> cases = {
      {"no port in the list", "", 9600, "/dev/"},
      {"missing device", "/dev/ttyDOESNOTEXIST7", 9600, "No such file or directory"},
      {"no baud rate", pty_.SlavePath(), 0, "baud rate"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(control_.OpenComPort()) << "first a working port";
    control_.Line.Port = c.port;
    control_.Line.Baud = c.baud;
    EXPECT_FALSE(control_.OpenComPort()) << c.name;
    EXPECT_FALSE(control_.PortIsOpen()) << c.name;
    EXPECT_EQ(cm1_.ComHandle(), 0u) << c.name << ": the old port was closed first";
    EXPECT_NE(control_.LastOpenFailure().find(c.reasonPart), std::string::npos)
        << c.name << ": " << control_.LastOpenFailure();
    control_.Line.Port = pty_.SlavePath();
    control_.Line.Baud = 9600;
  }
}

TEST_F(CommControlOnPty, SendTextWritesExactlyAndRemembers) {
  EXPECT_FALSE(control_.SendText(""));
  EXPECT_FALSE(control_.SendText("AT\r\n")) << "closed";
  EXPECT_EQ(control_.LastSentText(), "");
  EXPECT_EQ(control_.SentCount(), 0u);

  ASSERT_TRUE(control_.OpenComPort());
  EXPECT_TRUE(control_.SendText("AT\r\n"));
  EXPECT_EQ(pty_.Read(4, kWaitMs), "AT\r\n");
  EXPECT_FALSE(control_.SendText(""));  // nothing at all, also while open
  EXPECT_EQ(pty_.Read(1, 100), "") << "exactly four bytes";
  EXPECT_EQ(control_.LastSentText(), "AT\r\n");
  EXPECT_EQ(control_.SentCount(), 1u);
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

TEST_F(CommControlOnPty, LineErrorReopensWithTheCurrentLine) {
  ASSERT_TRUE(control_.OpenComPort());
  control_.Line.Baud = 4800;
  // As the component raises it on the main thread.
  cm1_.OnReceiveError(&cm1_, CE_FRAME);
  EXPECT_TRUE(control_.PortIsOpen());
  EXPECT_EQ(cm1_.ReadIntervalTimeout(), 80u);
  EXPECT_EQ(pty_.SlaveSettings().c_ospeed, 4800u);
  control_.SendText("x");
  EXPECT_EQ(pty_.Read(1, kWaitMs), "x");

  // A reopen that fails leaves the port closed.
  control_.Line.Port = "/dev/ttyDOESNOTEXIST7";
  cm1_.OnReceiveError(&cm1_, CE_OVERRUN);
  EXPECT_FALSE(control_.PortIsOpen());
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
  control_.CloseComPort();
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

TEST_F(CommControlOnPty, LostDeviceClosesThePortAndSaysWhich) {
  std::vector<std::pair<std::string, std::string>> lost;  // device, reason
  control_.OnPortLost = [&](const std::string& device, const std::string& reason) { lost.emplace_back(device, reason); };
  ASSERT_TRUE(control_.OpenComPort());
  pty_.CloseMaster();
  ASSERT_TRUE(RunUntil([&] { return !lost.empty(); }));
  EXPECT_FALSE(control_.PortIsOpen());
  EXPECT_EQ(cm1_.ComHandle(), 0u);
  EXPECT_EQ(lost[0].first, pty_.SlavePath());
  EXPECT_FALSE(lost[0].second.empty());
  EXPECT_FALSE(control_.SendText("AT\r\n"));
  main_.RunUntil([] { return false; }, 100);
  EXPECT_EQ(lost.size(), 1u);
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
  control_.Line.Baud = 2400;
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
  control_.Line.Baud = 9600;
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
  control_.Line.Baud = 4800;
  ASSERT_TRUE(control_.OpenComPort());
  EXPECT_EQ(cm1_.ReadIntervalTimeout(), 80u);
  EXPECT_FALSE(cm1_.LowLatency());

  // Without fast replies in the selections, the end of a transfer does not bring them.
  control_.Line.FastReplies = false;
  ASSERT_TRUE(control_.OpenComPort());
  EXPECT_FALSE(cm1_.FastReplies());
  control_.SetTransferLine(true);
  control_.SetTransferLine(false);
  EXPECT_FALSE(cm1_.FastReplies());
}

}  // namespace
}  // namespace dtu
