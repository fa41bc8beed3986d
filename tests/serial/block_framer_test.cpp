// Where a block ends, on invented time: the framer's rules one by one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/BlockFramer.h"

namespace dtu {
namespace {

using namespace std::chrono_literals;
using TTimePoint = IFramerClock::TTimePoint;

// Time stands still until a test adds to `now`, so every end the framer reports is an exact offset
// from `start`.
class ManualClock : public IFramerClock {
 public:
  TTimePoint Now() const override { return now; }
  TTimePoint now{std::chrono::hours(1)};
};

// The default rules cut a block after 60 ms of quiet, with no total limit and no early end for
// lone replies; a confirmation gap of 0 keeps fast replies off.
class BlockFramerTest : public ::testing::Test {
 protected:
  BlockFramerTest() { framer.SetRules(rules); }

  // `bytes` arrive `after` the previous ones.
  void Arrive(std::chrono::microseconds after, std::string_view bytes) {
    // The clock moves before the bytes are added, so they count as arriving at the new time:
    // `Arrive(5ms, ...)` after a first block at 0 moves the end from 60 ms to 65 ms.
    clock.now += after;
    // The bytes go straight into the framer's buffer, so they must fit in `Room()`; a string of
    // `kBlockSize` bytes fills it to exactly 0.
    std::memcpy(framer.Tail(), bytes.data(), bytes.size());
    framer.Added(bytes.size());
  }
  // The end from the start of the test, or none.
  std::optional<std::chrono::microseconds> EndAfterStart() const {
    const auto end = framer.End();
    if (!end) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::microseconds>(*end - start);
  }

  ManualClock clock;
  // Declared after `clock`, so it is initialised from the clock's time before any test moves it.
  const TTimePoint start = clock.now;
  TFramingRules rules{.ReadInterval = 60ms, .ReadTotal = 0ms, .LoneRepliesAtOnce = false, .ConfirmationGap = 0us};
  // Built from `clock`, which is declared earlier so that it exists first.
  TBlockFramer framer{clock};
};

TEST_F(BlockFramerTest, QuietForTheIntervalEndsTheBlock) {
  EXPECT_FALSE(framer.End().has_value()) << "nothing gathered, nothing ends";
  Arrive(0us, "AT");
  EXPECT_EQ(EndAfterStart(), 60ms);
  Arrive(5ms, "+VER");
  EXPECT_EQ(EndAfterStart(), 65ms) << "each byte starts the interval afresh";
  EXPECT_FALSE(framer.EndsNow(true));
  EXPECT_EQ(framer.Block(), "AT+VER");
  framer.Clear();
  EXPECT_TRUE(framer.Empty());
  EXPECT_FALSE(framer.End().has_value());
}

// The first byte comes at 0 and the last at 150 ms. The total gives 0 + 100 = 100 ms and the
// interval gives 150 + 60 = 210 ms; the earlier end wins.
TEST_F(BlockFramerTest, TheTotalTimeOutCountsFromTheFirstByte) {
  rules.ReadTotal = 100ms;
  framer.SetRules(rules);
  Arrive(0us, "x");
  for (int i = 0; i < 5; ++i) Arrive(30ms, "x");
  EXPECT_EQ(EndAfterStart(), 100ms) << "earlier than the interval after the last byte (210 ms)";
}

// A full buffer ends the block even while more bytes may still be waiting to be read, as
// `EndsNow(false)` shows.
TEST_F(BlockFramerTest, AFullBlockAndAbsentTimeOutsEndAtOnce) {
  const std::string full(TBlockFramer::kBlockSize, 'z');
  Arrive(0us, full);
  EXPECT_EQ(framer.Room(), 0u);
  EXPECT_TRUE(framer.EndsNow(false));
  framer.Clear();

  rules.ReadInterval = 0ms;
  framer.SetRules(rules);
  Arrive(0us, "a");
  EXPECT_TRUE(framer.EndsNow(false)) << "every read is a block of its own";
}

// Only a single ACK or NAK ends at once, and only with the rule on and nothing left to read. A
// `C`, two ACKs, or an ACK with bytes waiting behind it all keep to the interval.
TEST_F(BlockFramerTest, ALoneXModemReplyEndsAtOnceOnlyWhenAskedAndNothingFollows) {
  struct Case {
    bool lone;
    std::string bytes;
    bool drained;
    bool endsNow;
  };
  const Case cases[] = {
      {true, "\x06", true, true},   {true, "\x15", true, true},    {true, "\x06", false, false},
      {false, "\x06", true, false}, {true, "C", true, false},      {true, "\x06\x06", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.lone ? " lone" : "") + (c.drained ? " drained" : ""));
    rules.LoneRepliesAtOnce = c.lone;
    framer.SetRules(rules);
    Arrive(0us, c.bytes);
    EXPECT_EQ(framer.EndsNow(c.drained), c.endsNow);
    framer.Clear();
  }
}

// An answer completed at 2 ms ends at 2 + 1 = 3 ms. `more` at 2.5 ms undoes it, so the end becomes
// 2.5 + 60 = 62.5 ms. Under an 80 ms gap the interval comes first: 62.5 ms again, since the clock
// stays at 2.5 ms.
TEST_F(BlockFramerTest, ACompleteAnswerEndsAfterTheConfirmationGap) {
  std::vector<std::pair<std::string, std::string>> asked;
  framer.SetCompleteAnswerTest([&asked](std::string_view gathered, std::string_view lastSent) {
    asked.emplace_back(gathered, lastSent);
    return gathered.ends_with("OK\r\n");
  });
  framer.SetLastSent("AT\r\n");

  Arrive(0us, "OK\r\n");
  EXPECT_EQ(EndAfterStart(), 60ms) << "fast replies are off while the gap is 0";
  framer.Clear();

  rules.ConfirmationGap = 1000us;
  framer.SetRules(rules);
  Arrive(0us, "xx");
  EXPECT_FALSE(framer.Complete());
  EXPECT_EQ(EndAfterStart(), 60ms);
  Arrive(2ms, "OK\r\n");
  EXPECT_TRUE(framer.Complete());
  EXPECT_EQ(EndAfterStart(), 3ms);
  Arrive(500us, "more");
  EXPECT_FALSE(framer.Complete()) << "a byte within the gap takes the answer back";
  EXPECT_EQ(EndAfterStart(), 62500us);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), (std::pair<std::string, std::string>{"xxOK\r\nmore", "AT\r\n"}));
  framer.Clear();

  // A gap longer than the interval changes nothing.
  rules.ConfirmationGap = 80ms;
  framer.SetRules(rules);
  Arrive(0us, "OK\r\n");
  EXPECT_EQ(EndAfterStart(), 62500us) << "the interval after the last byte";
}

// The test is asked again on each `Complete()` call with the current last-sent text, so changing
// that text alone flips the result.
TEST_F(BlockFramerTest, TheTextSentLastIsJudgedWithTheBytes) {
  rules.ConfirmationGap = 1000us;
  framer.SetRules(rules);
  framer.SetCompleteAnswerTest(
      [](std::string_view gathered, std::string_view lastSent) { return gathered == "a" && lastSent == "+++"; });
  framer.SetLastSent("a");
  Arrive(0us, "a");
  EXPECT_FALSE(framer.Complete());
  framer.SetLastSent("+++");
  EXPECT_TRUE(framer.Complete());
  EXPECT_EQ(EndAfterStart(), 1ms);
  framer.SetCompleteAnswerTest({});
  EXPECT_FALSE(framer.Complete()) << "without a test no answer is complete";
}

// The gap is 3.5 character times rounded up, never below 1000 µs. At 9600 baud with 10 bits, 35 /
// 9600 s = 3645.8 µs, giving 3646 µs. At 2400 baud with 7E2 (11 bits), 16041.7 µs gives 16042 µs.
// A baud rate of 0 gives the floor.
TEST(ConfirmationGap, IsThreeAndAHalfCharactersAndAtLeastOneMillisecond) {
  struct Case {
    std::uint32_t baud;
    TByteSize data;
    TParity parity;
    TStopBits stop;
    std::chrono::microseconds gap;
  };
  const Case cases[] = {
      {115200, TByteSize::_8, TParity::None, TStopBits::_1, 1000us},  // 304 us
      {9600, TByteSize::_8, TParity::None, TStopBits::_1, 3646us},    // 3645.8 us
      {2400, TByteSize::_8, TParity::None, TStopBits::_1, 14584us},   // 14583.3 us
      {2400, TByteSize::_7, TParity::Even, TStopBits::_2, 16042us},   // 11 bits
      {1200, TByteSize::_8, TParity::None, TStopBits::_1_5, 30625us}, // 10.5 bits
      {0, TByteSize::_8, TParity::None, TStopBits::_1, 1000us},
  };
  for (const Case& c : cases) {
    TLineSettings line;
    line.BaudRate = c.baud;
    line.ByteSize = c.data;
    line.Parity = c.parity;
    line.StopBits = c.stop;
    EXPECT_EQ(ConfirmationGap(line), c.gap) << c.baud;
  }
}

}  // namespace
}  // namespace dtu
