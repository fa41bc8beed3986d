// The serial component on real pseudo-terminals.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <grp.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/ManualLoop.h"
#include "common/TempDir.h"
#include "serial/Comm.h"
#include "serial/LowLatencyMode.h"
#include "serial/PtyPair.h"

namespace dtu {
namespace {

using namespace std::string_literals;
using test::PtyPair;

constexpr int kWaitMs = 10000;  // generous: the machine may be loaded

// Counts the tasks posted, so a test can tell that a notification is queued.
class CountingMainThread : public test::ManualMainThread {
 public:
  void Post(std::function<void()> task) override {
    ++posted;
    ManualMainThread::Post(std::move(task));
  }
  std::atomic<int> posted{0};
};

// What the component raised, as its handlers saw it on the main thread.
struct Recorder {
  std::vector<std::string> blocks;
  bool zeroAfterEachBlock = true;
  std::vector<std::uint32_t> errors;
  int hangups = 0;
  int sendEmpty = 0;

  std::string Joined() const {
    std::string all;
    for (const auto& b : blocks) all += b;
    return all;
  }
  void Attach(TComm& comm) {
    comm.OnReceiveData = [this](TComm*, const char* buffer, std::uint16_t length) {
      blocks.emplace_back(buffer, length);
      if (buffer[length] != 0) zeroAfterEachBlock = false;
    };
    comm.OnReceiveError = [this](TComm*, std::uint32_t mask) { errors.push_back(mask); };
    comm.OnRequestHangup = [this](TComm*) { ++hangups; };
    comm.OnSendDataEmpty = [this](TComm*) { ++sendEmpty; };
  }
};

class CommOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    comm_.SetCommName(pty_.SlavePath());
    rec_.Attach(comm_);
  }
  bool RunUntil(const std::function<bool()>& done) { return main_.RunUntil(done, kWaitMs); }
  // Waits, without running anything, until a worker posted more than `count`.
  bool WaitPosted(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (main_.posted <= count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Runs whatever arrives within `ms`, for checks that nothing more comes.
  void Settle(int ms) { main_.RunUntil([] { return false; }, ms); }
  void ChangeLine(const std::function<void(TLineSettings&)>& change) {
    TLineSettings line = comm_.LineSettings();
    change(line);
    comm_.SetLineSettings(line);
  }

  CountingMainThread main_;
  PtyPair pty_;
  TComm comm_{main_};
  Recorder rec_;
};

TEST_F(CommOnPty, OpensWritesExactBytesClosesAndReopens) {
  EXPECT_EQ(comm_.ComHandle(), 0u);
  EXPECT_FALSE(comm_.WritePortData("x", 1)) << "closed";

  comm_.OpenPort();
  EXPECT_NE(comm_.ComHandle(), 0u);
  EXPECT_FALSE(comm_.WritePortData("x", 0));
  const std::string line = "AT+VER?\r\n\xFF\x00\xC4\xE3"s;
  ASSERT_TRUE(comm_.WritePortData(line.data(), static_cast<std::uint16_t>(line.size())));
  EXPECT_EQ(pty_.Read(line.size(), kWaitMs), line);

  comm_.ClosePort();
  EXPECT_EQ(comm_.ComHandle(), 0u);
  comm_.ClosePort();  // closed: nothing to do
  EXPECT_FALSE(comm_.WritePortData("x", 1));

  comm_.OpenPort();
  ASSERT_TRUE(comm_.WritePortData("again", 5));
  EXPECT_EQ(pty_.Read(5, kWaitMs), "again");
  pty_.Write("back");
  ASSERT_TRUE(RunUntil([&] { return rec_.Joined() == "back"; }));
}

TEST_F(CommOnPty, SecondOpenIsRefusedAndTheFirstKeepsWorking) {
  comm_.OpenPort();
  try {
    comm_.OpenPort();
    FAIL() << "second OpenPort succeeded";
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "This serial port already opened");
  }

  TComm other(main_);
  other.SetCommName(pty_.SlavePath());
  try {
    other.OpenPort();
    FAIL() << "a second component shared the port";
  } catch (const ECommsError& e) {
    EXPECT_STREQ(e.what(), "Error opening serial port");
    EXPECT_NE(e.Reason(), "");
  }
  EXPECT_EQ(other.ComHandle(), 0u);

  ASSERT_TRUE(comm_.WritePortData("still", 5));
  EXPECT_EQ(pty_.Read(5, kWaitMs), "still");

  // Once released, the other component gets the port.
  comm_.ClosePort();
  other.OpenPort();
  EXPECT_NE(other.ComHandle(), 0u);
}

TEST(CommOpenFailures, EachFailureHasItsMessageAndLeavesThePortClosed) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("plain.txt"), "not a device");
  struct Case {
    std::string name;
    const char* message;
  };
  const std::vector<Case> cases = {
      {dir.File("ttyMISSING0"), "Error opening serial port"},
      {dir.Path(), "Error opening serial port"},  // a folder cannot be opened for writing
      {dir.File("plain.txt"), "File handle is not a comm handle "},
      {"/dev/null", "File handle is not a comm handle "},  // a character device, but no tty
  };
  test::ManualMainThread main;
  TComm comm(main);
  for (const auto& c : cases) {
    comm.SetCommName(c.name);
    try {
      comm.OpenPort();
      ADD_FAILURE() << c.name << " opened";
    } catch (const ECommsError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(comm.ComHandle(), 0u) << c.name;
    EXPECT_FALSE(comm.WritePortData("x", 1)) << c.name;
  }
}

TEST(CommOpenFailures, DeniedAccessNamesTheDevicesGroup) {
  // Root is never denied, so the reason text is checked on its own.
  test::TempDir dir;
  test::WriteFileBytes(dir.File("ttyX"), "");
  const std::string reason = SystemReason(dir.File("ttyX"), EACCES, dir.File("ttyX"));
  EXPECT_EQ(reason.rfind(dir.File("ttyX") + ": Permission denied", 0), 0u) << reason;
  EXPECT_NE(reason.find("belongs to group"), std::string::npos) << reason;
  EXPECT_EQ(SystemReason("x", ENOENT, dir.File("ttyX")), "x: No such file or directory");
}

TEST(CommOpenFailures, DeniedAccessSaysHowToJoinTheGroup) {
  struct Case {
    const char* name;
    const char* group;
    bool rootGroup;
    const char* user;
    bool memberOnFile;
    std::string expected;
  };
  const Case cases[] = {
      {"not a member", "dialout", false, "alice", false,
       " (the device belongs to group dialout; the user must be a member of it: "
       "sudo usermod -aG dialout alice, then log out and in again)"},
      {"joined after logging in", "uucp", false, "bob", true,
       " (the device belongs to group uucp; bob joined it after this session began: "
       "log out and in again, or run 'newgrp uucp')"},
      {"no user name known", "dialout", false, "", false,
       " (the device belongs to group dialout; the user must be a member of it: "
       "sudo usermod -aG dialout $USER, then log out and in again)"},
      {"root's group: no one should join it", "root", true, "alice", false,
       " (the device belongs to group root; a udev rule must give it a group such as dialout before others may "
       "open it)"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupAdvice(c.group, c.rootGroup, c.user, c.memberOnFile), c.expected) << c.name;

  // A node of the group serial devices have on Debian, for the user running this.
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout here";
  test::TempDir dir;
  test::WriteFileBytes(dir.File("ttyX"), "");
  if (::chown(dir.File("ttyX").c_str(), static_cast<uid_t>(-1), dialout->gr_gid) != 0) GTEST_SKIP() << "cannot chgrp";
  const std::string reason = SystemReason(dir.File("ttyX"), EACCES, dir.File("ttyX"));
  EXPECT_NE(reason.find("belongs to group dialout; "), std::string::npos) << reason;
  EXPECT_TRUE(reason.find("sudo usermod -aG dialout ") != std::string::npos || reason.find("newgrp dialout") != std::string::npos)
      << reason;
}

TEST_F(CommOnPty, BurstArrivesInOrderInBlocksOfAtMost4096EachFollowedByZero) {
  std::string burst(10000, '\0');
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  comm_.SetReadIntervalTimeout(60);
  comm_.OpenPort();
  std::thread writer([&] { pty_.Write(burst); });
  const bool all = RunUntil([&] { return rec_.Joined().size() >= burst.size(); });
  writer.join();
  ASSERT_TRUE(all);
  EXPECT_EQ(rec_.Joined(), burst);
  EXPECT_GE(rec_.blocks.size(), 3u);
  for (const auto& b : rec_.blocks) EXPECT_LE(b.size(), 4096u);
  EXPECT_TRUE(rec_.zeroAfterEachBlock);
  EXPECT_TRUE(rec_.errors.empty()) << "FF bytes in the data are no line errors";
}

TEST_F(CommOnPty, QuietIntervalCutsBlocks) {
  // Margins of several times the gaps, for a loaded machine.
  comm_.SetReadIntervalTimeout(200);
  comm_.OpenPort();

  pty_.Write("ab");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  pty_.Write("cd");
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 1; }));
  EXPECT_EQ(rec_.blocks[0], "abcd");

  pty_.Write("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  pty_.Write("y");
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 3; }));
  EXPECT_EQ(rec_.blocks[1], "x");
  EXPECT_EQ(rec_.blocks[2], "y");
}

// The largest time-out values (0xFFFFFFFF, "wait for ever" in many
// programs) multiplied by a block's length exceed what a clock can add;
// they must mean a long wait, never a deadline already past.
TEST_F(CommOnPty, LargestTotalTimeoutMultipliersMeanLongWaits) {
  comm_.SetReadIntervalTimeout(1000);
  TTimeouts longest = comm_.Timeouts();
  longest.ReadTotalTimeoutMultiplier = 0xFFFFFFFFu;
  longest.WriteTotalTimeoutMultiplier = 0xFFFFFFFFu;
  comm_.SetTimeouts(longest);
  comm_.OpenPort();
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 1; }));

  // Gaps far below the interval: one block.
  pty_.Write("a");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pty_.Write("b");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pty_.Write("c");
  ASSERT_TRUE(RunUntil([&] { return rec_.Joined() == "abc"; }));
  EXPECT_EQ(rec_.blocks.size(), 1u);

  // More than the pty holds: the writer must wait for room, not give up.
  std::string expected;
  for (char c : {'x', 'y', 'z'}) {
    const std::string block(60000, c);
    ASSERT_TRUE(comm_.WritePortData(block.data(), static_cast<std::uint16_t>(block.size())));
    expected += block;
  }
  Settle(300);
  EXPECT_EQ(pty_.Read(expected.size(), kWaitMs), expected);
  Settle(100);
  EXPECT_EQ(rec_.hangups, 0) << comm_.HangupReason();
}

TEST_F(CommOnPty, SendDataEmptyOnceAfterOpenAndOncePerRunThatEmptiesTheQueue) {
  comm_.OpenPort();
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 1; }));
  EXPECT_TRUE(comm_.SendQueueEmpty());

  // Two blocks larger than the pty's buffers hold the writer in its wait for
  // room while three more are queued behind them: one run of five writes.
  std::string expected;
  const std::string big(65535, 'B');
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(comm_.WritePortData(big.data(), static_cast<std::uint16_t>(big.size())));
    expected += big;
  }
  EXPECT_FALSE(comm_.SendQueueEmpty());
  for (const char* small : {"one", "two", "three"}) {
    ASSERT_TRUE(comm_.WritePortData(small, static_cast<std::uint16_t>(std::string(small).size())));
    expected += small;
  }
  EXPECT_EQ(pty_.Read(expected.size(), kWaitMs), expected);
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 2; }));
  Settle(200);
  EXPECT_EQ(rec_.sendEmpty, 2);
  EXPECT_TRUE(comm_.SendQueueEmpty());

  comm_.ClosePort();
  comm_.OpenPort();
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 3; })) << "once after each open";
}

// (The kernel flushes a pty slave's input when the master closes, so data
// sent just before the loss is not checked here; the pipe test of the
// receive thread covers delivery before the hang-up.)
TEST_F(CommOnPty, LostOtherSideRequestsHangupAndClosingStillWorks) {
  comm_.OpenPort();
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 1; }));
  pty_.CloseMaster();
  ASSERT_TRUE(RunUntil([&] { return rec_.hangups > 0; }));
  EXPECT_NE(comm_.HangupReason(), "");

  // Sending to the lost device reports the loss too, never a busy loop.
  comm_.WritePortData("x", 1);
  Settle(200);
  const auto started = std::chrono::steady_clock::now();
  comm_.ClosePort();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(comm_.ComHandle(), 0u);
}

// A handler may close, reopen or drop the component, or replace itself (a
// one-shot wait), and still use what it captured until it returns.
TEST_F(CommOnPty, HandlersMayCloseReopenReplaceThemselvesOrDropTheComponent) {
  comm_.OpenPort();
  std::vector<std::string> seen;
  const std::string tag(64, 't');  // held by the handler object itself
  comm_.OnReceiveData = [&seen, tag](TComm* sender, const char* buffer, std::uint16_t length) {
    sender->ClosePort();
    sender->OpenPort();
    sender->OnReceiveData = [&seen](TComm*, const char* b, std::uint16_t n) { seen.emplace_back(b, n); };
    seen.emplace_back(tag + std::string(buffer, length));
  };
  pty_.Write("one");
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], tag + "one");
  pty_.Write("two");
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1], "two");

  PtyPair other;
  auto gone = std::make_unique<TComm>(main_);
  gone->SetCommName(other.SlavePath());
  gone->OnReceiveData = [&gone, &seen, tag](TComm*, const char* buffer, std::uint16_t length) {
    gone.reset();
    seen.emplace_back(tag + std::string(buffer, length));
  };
  gone->OpenPort();
  other.Write("last");
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen[2], tag + "last");
  EXPECT_EQ(gone, nullptr);
}

TEST_F(CommOnPty, NotificationsOfAnEarlierOpenDoNotReachTheNextOne) {
  comm_.OpenPort();
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 1; }));
  const int before = main_.posted;
  pty_.CloseMaster();  // the receive thread posts a hang-up...
  ASSERT_TRUE(WaitPosted(before));
  comm_.ClosePort();  // ...which is still queued when the port is closed

  PtyPair next;
  comm_.SetCommName(next.SlavePath());
  comm_.OpenPort();
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 2; }));
  Settle(100);
  EXPECT_EQ(rec_.hangups, 0) << "a hang-up of the closed port must not hit the new one";
  ASSERT_TRUE(comm_.WritePortData("ok", 2));
  EXPECT_EQ(next.Read(2, kWaitMs), "ok");
}

TEST_F(CommOnPty, BlocksWithoutHandlerAreDroppedAndQueuedOnesSurviveTheComponent) {
  comm_.OnReceiveData = nullptr;
  comm_.SetReadIntervalTimeout(20);
  comm_.OpenPort();
  ASSERT_TRUE(RunUntil([&] { return rec_.sendEmpty == 1; }));
  int before = main_.posted;
  pty_.Write("unheard");
  ASSERT_TRUE(RunUntil([&] { return main_.posted > before; }));  // consumed without a handler

  rec_.Attach(comm_);
  pty_.Write("heard");
  ASSERT_TRUE(RunUntil([&] { return !rec_.blocks.empty(); }));
  EXPECT_EQ(rec_.Joined(), "heard");

  // A block still queued when the component goes away is freed, not delivered.
  auto gone = std::make_unique<TComm>(main_);
  PtyPair other;
  gone->SetCommName(other.SlavePath());
  bool called = false;
  gone->OnReceiveData = [&](TComm*, const char*, std::uint16_t) { called = true; };
  gone->OpenPort();
  main_.RunPending();
  before = main_.posted;
  other.Write("orphan");
  ASSERT_TRUE(WaitPosted(before));
  gone.reset();  // closes first, then the queued task finds no component
  main_.RunPending();
  EXPECT_FALSE(called);
}

// Letters in turn. 6000 bytes fill the pseudo-terminal reader's 4 KiB
// buffer; the rest waits in the driver's own buffers (about 12 KiB in all),
// where a flush at the close would drop it.
std::string BigBlock(std::size_t size) {
  std::string block(size, '\0');
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<char>('a' + i % 26);
  return block;
}

// The module reads only after the close: a normal close must not take back
// what was queued or what the driver still holds.
TEST_F(CommOnPty, NormalCloseLetsQueuedOutputReachTheLine) {
  // Held open meanwhile, so that the close is no hang-up of the terminal:
  // after one, the kernel may report the end to the reader before it has
  // passed on the bytes written last, whatever the writer waited for.
  const int held = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  comm_.OpenPort();
  const std::string first = BigBlock(6000);
  ASSERT_TRUE(comm_.WritePortData(first.data(), static_cast<std::uint16_t>(first.size())));
  ASSERT_TRUE(comm_.WritePortData("R", 1));
  comm_.ClosePort();
  EXPECT_EQ(comm_.ComHandle(), 0u);
  const std::string got = pty_.Read(first.size() + 1, kWaitMs);
  ::close(held);
  EXPECT_EQ(got.size(), first.size() + 1);
  EXPECT_TRUE(got == first + "R");

  // The port works as before after a drained close.
  comm_.OpenPort();
  ASSERT_TRUE(comm_.WritePortData("next", 4));
  EXPECT_EQ(pty_.Read(4, kWaitMs), "next");
}

// Nobody reads and more is queued than the line holds: the normal close gives
// up after its limit, an immediate one does not wait at all; what had not gone
// out is dropped either way and never reaches a later open.
TEST_F(CommOnPty, CloseOfAStuckLineEndsAtTheDrainLimitOrAtOnce) {
  struct Case {
    const char* name;
    TPortClose how;
    std::uint32_t limitMs;
  };
  const std::string block = BigBlock(65535);
  for (const Case& c : {Case{"drain", TPortClose::Drain, 300}, Case{"at once", TPortClose::AtOnce, 3600000}}) {
    PtyPair pty;
    TComm comm(main_);
    comm.SetCommName(pty.SlavePath());
    comm.SetDrainLimitMs(c.limitMs);
    comm.OpenPort();
    constexpr int kBlocks = 64;  // 4 MiB, far more than a pseudo-terminal buffers
    for (int i = 0; i < kBlocks; ++i) ASSERT_TRUE(comm.WritePortData(block.data(), 65535)) << c.name;
    const auto started = std::chrono::steady_clock::now();
    comm.ClosePort(c.how);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(comm.ComHandle(), 0u) << c.name;
    if (c.how == TPortClose::Drain) {
      EXPECT_GE(took, std::chrono::milliseconds(c.limitMs)) << c.name;
    } else {
      EXPECT_LT(took, std::chrono::milliseconds(c.limitMs)) << c.name;
    }

    // What did go out is the start of the stream, in order.
    const std::string got = pty.Read(block.size() * kBlocks, 500);
    EXPECT_LT(got.size(), block.size() * kBlocks) << c.name;
    std::string stream;
    while (stream.size() < got.size()) stream += block;
    EXPECT_TRUE(got == stream.substr(0, got.size())) << c.name;

    comm.OpenPort();
    ASSERT_TRUE(comm.WritePortData("\x01\x02\x03", 3)) << c.name;
    EXPECT_EQ(pty.Read(3, kWaitMs), "\x01\x02\x03") << c.name;
  }
}

// Bits of the slave's termios that a property sets. A pty keeps the speed,
// stop bits and flow settings but forces 8 data bits without parity, so the
// frame is checked on the mapping alone (termios_mapping_test).
struct LineCase {
  const char* name;
  std::function<void(TLineSettings&)> set;
  std::function<bool(const termios2&)> holds;
};

TEST_F(CommOnPty, LineSettingsAreAppliedAtOpenAndAtOnceWhenChangedWhileOpen) {
  ChangeLine([](TLineSettings& s) { s.BaudRate = 28800; });  // before open: applied by the open
  comm_.OpenPort();
  termios2 t = pty_.SlaveSettings();
  EXPECT_EQ(t.c_ospeed, 28800u);
  EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t(BOTHER));
  EXPECT_EQ(t.c_lflag, 0u) << "raw mode";
  EXPECT_EQ(t.c_oflag, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));

  const std::vector<LineCase> cases = {
      {"14400 via BOTHER", [](TLineSettings& s) { s.BaudRate = 14400; },
       [](const termios2& s) { return s.c_ospeed == 14400 && (s.c_cflag & CBAUD) == BOTHER; }},
      {"33600 via BOTHER", [](TLineSettings& s) { s.BaudRate = 33600; },
       [](const termios2& s) { return s.c_ospeed == 33600 && (s.c_cflag & CBAUD) == BOTHER; }},
      {"115200 standard", [](TLineSettings& s) { s.BaudRate = 115200; },
       [](const termios2& s) { return s.c_ospeed == 115200 && (s.c_cflag & CBAUD) == B115200; }},
      {"2 stop bits", [](TLineSettings& s) { s.StopBits = TStopBits::_2; },
       [](const termios2& s) { return (s.c_cflag & CSTOPB) != 0; }},
      {"XON/XOFF out", [](TLineSettings& s) { s.Outx_XonXoffFlow = true; },
       [](const termios2& s) { return (s.c_iflag & IXON) != 0; }},
      {"XON/XOFF in", [](TLineSettings& s) { s.Inx_XonXoffFlow = true; },
       [](const termios2& s) { return (s.c_iflag & IXOFF) != 0; }},
      {"XON char", [](TLineSettings& s) { s.XonChar = 0x01; },
       [](const termios2& s) { return s.c_cc[VSTART] == 0x01; }},
      {"CTS flow on", [](TLineSettings& s) { s.Outx_CtsFlow = true; },
       [](const termios2& s) { return (s.c_cflag & CRTSCTS) != 0; }},
      {"CTS flow off", [](TLineSettings& s) { s.Outx_CtsFlow = false; s.RtsControl = TRtsControl::RtsDisable; },
       [](const termios2& s) { return (s.c_cflag & CRTSCTS) == 0; }},
  };
  for (const auto& c : cases) {
    ChangeLine(c.set);
    EXPECT_TRUE(c.holds(pty_.SlaveSettings())) << c.name;
  }

  // Still raw and working after all the changes.
  ChangeLine([](TLineSettings& s) {
    s.Outx_XonXoffFlow = s.Inx_XonXoffFlow = false;
    s.ByteSize = TByteSize::_8;
  });
  pty_.Write("after\x11\x13"s);
  ASSERT_TRUE(RunUntil([&] { return rec_.Joined() == "after\x11\x13"s; }));
}

// The read interval changed while the port is open counts at once, also for
// the block the receive thread is gathering, with no byte lost or doubled.
TEST_F(CommOnPty, ReadIntervalChangedWhileOpenCountsAtOnce) {
  constexpr std::uint32_t kTenMinutes = 600000;  // far beyond every wait of this test
  comm_.SetReadIntervalTimeout(kTenMinutes);
  comm_.OpenPort();

  // A block begun under the long interval ends soon after a short one is set.
  pty_.Write("first");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the thread take it in
  comm_.SetReadIntervalTimeout(5);
  ASSERT_TRUE(RunUntil([&] { return !rec_.blocks.empty(); })) << "the old interval still held the block";
  EXPECT_EQ(rec_.blocks, std::vector<std::string>{"first"});

  // And back to a long one: bytes well apart stay one block until it is shortened.
  comm_.SetReadIntervalTimeout(kTenMinutes);
  pty_.Write("a");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  pty_.Write("b");
  Settle(150);
  EXPECT_EQ(rec_.blocks.size(), 1u) << "the short interval still cut the input";
  comm_.SetReadIntervalTimeout(5);
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 2; }));
  EXPECT_EQ(rec_.blocks[1], "ab");

  // A stream while the interval changes again and again: every byte once, in order.
  std::string stream(48 * 1024, '\0');
  for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<char>((i * 13 + i / 251) & 0xFF);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (std::size_t at = 0; at < stream.size(); at += 700) {
      pty_.Write(std::string_view(stream).substr(at, 700));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    written = true;
  });
  const std::uint32_t intervals[] = {1, 40, 2, 0, 15, 3};
  for (int i = 0; !written; ++i) {
    comm_.SetReadIntervalTimeout(intervals[i % 6]);
    main_.RunPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  comm_.SetReadIntervalTimeout(2);
  const std::string before = "firstab";
  ASSERT_TRUE(RunUntil([&] { return rec_.Joined().size() >= before.size() + stream.size(); }));
  Settle(100);
  EXPECT_TRUE(rec_.Joined() == before + stream) << "received " << rec_.Joined().size() << " bytes";
  for (const auto& b : rec_.blocks) EXPECT_LE(b.size(), 4096u);
  EXPECT_EQ(rec_.hangups, 0) << comm_.HangupReason();
}

// A lone ACK or NAK ends its block at once when asked for, even under a long
// interval; anything else, or an ACK with bytes behind it, waits for the gap.
TEST_F(CommOnPty, LoneXModemRepliesEndTheirBlockAtOnceWhenAskedFor) {
  constexpr std::uint32_t kTenMinutes = 600000;  // far beyond every wait of this test
  comm_.SetReadIntervalTimeout(kTenMinutes);
  comm_.SetLoneRepliesAtOnce(true);
  comm_.OpenPort();

  pty_.Write("\x06");
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 1; })) << "the ACK waited for the interval";
  pty_.Write("\x15");
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 2; })) << "the NAK waited for the interval";
  EXPECT_EQ(rec_.blocks, (std::vector<std::string>{"\x06", "\x15"}));

  // Other lone bytes and longer replies keep to the interval.
  pty_.Write("C");
  Settle(200);
  pty_.Write("\x06\r\n>");
  Settle(200);
  EXPECT_EQ(rec_.blocks.size(), 2u) << "a block was cut before its gap";
  comm_.SetReadIntervalTimeout(5);
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 3; }));
  EXPECT_EQ(rec_.blocks[2], "C\x06\r\n>");

  // Switched off (and kept so over a reopen), a lone ACK waits like any byte;
  // switching it on releases one that is already waiting.
  comm_.SetLoneRepliesAtOnce(false);
  comm_.ClosePort();
  comm_.SetReadIntervalTimeout(kTenMinutes);
  comm_.OpenPort();
  pty_.Write("\x06");
  Settle(200);
  EXPECT_EQ(rec_.blocks.size(), 3u) << "switched off, the ACK was still cut at once";
  comm_.SetLoneRepliesAtOnce(true);
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 4; })) << "the waiting ACK was not released";
  EXPECT_EQ(rec_.blocks[3], "\x06");
  EXPECT_EQ(rec_.hangups, 0) << comm_.HangupReason();
}

// With fast replies a block that ends with a complete answer, by the user's
// test and the text it sent last, is handed over soon after its last byte
// even under a long interval; anything else keeps to the interval.
TEST_F(CommOnPty, FastRepliesEndACompleteAnswerAtOnceAndTheRestAfterTheInterval) {
  constexpr std::uint32_t kTenMinutes = 600000;  // far beyond every wait of this test
  comm_.SetReadIntervalTimeout(kTenMinutes);
  comm_.SetCompleteAnswerTest([](std::string_view gathered, std::string_view lastSent) {
    return gathered.ends_with("OK\r\n") || (gathered == "a" && lastSent == "+++");
  });
  comm_.SetFastReplies(true);
  comm_.SetLastSentText("+++");
  comm_.OpenPort();

  pty_.Write("a");
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 1; })) << "the answer to +++ waited for the interval";
  pty_.Write("x\r\nOK\r\n");
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 2; })) << "the OK waited for the interval";

  // After another text an "a" is no answer: it waits, and what completes it ends the block.
  comm_.SetLastSentText("a");
  pty_.Write("a");
  Settle(200);
  EXPECT_EQ(rec_.blocks.size(), 2u) << "an echo was cut as an answer";
  pty_.Write("OK\r\n");
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 3; }));
  EXPECT_EQ(rec_.blocks, (std::vector<std::string>{"a", "x\r\nOK\r\n", "aOK\r\n"}));

  // Switched off (and kept so over a reopen), a complete answer waits too;
  // switching on releases one that is already waiting.
  comm_.SetFastReplies(false);
  comm_.ClosePort();
  comm_.OpenPort();
  pty_.Write("OK\r\n");
  Settle(200);
  EXPECT_EQ(rec_.blocks.size(), 3u) << "switched off, the answer was still cut early";
  comm_.SetFastReplies(true);
  ASSERT_TRUE(RunUntil([&] { return rec_.blocks.size() == 4; })) << "the waiting answer was not released";
  EXPECT_EQ(rec_.blocks[3], "OK\r\n");
  EXPECT_EQ(rec_.hangups, 0) << comm_.HangupReason();
}

// Pseudo-terminals have no low-latency mode: asking for it changes nothing
// and the port works on, through a reopen too.
TEST_F(CommOnPty, LowLatencyOnADriverWithoutItIsLeftAloneSilently) {
  comm_.SetReadIntervalTimeout(5);
  comm_.SetLowLatency(true);
  comm_.OpenPort();
  EXPECT_TRUE(comm_.LowLatency());
  pty_.Write("in");
  ASSERT_TRUE(comm_.WritePortData("out", 3));
  EXPECT_EQ(pty_.Read(3, kWaitMs), "out");
  ASSERT_TRUE(RunUntil([&] { return rec_.Joined() == "in"; }));

  comm_.SetLowLatency(false);
  comm_.ClosePort();
  comm_.SetLowLatency(true);
  comm_.OpenPort();
  pty_.Write("again");
  ASSERT_TRUE(RunUntil([&] { return rec_.Joined() == "inagain"; }));
  comm_.ClosePort();
  EXPECT_EQ(rec_.hangups, 0);
  EXPECT_TRUE(rec_.errors.empty());
  EXPECT_FALSE(SwitchLowLatencyMode(pty_.Master(), true).has_value());
}

}  // namespace
}  // namespace dtu
