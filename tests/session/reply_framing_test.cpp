// Fast replies must cut the module's output into the very blocks that the
// read interval cuts. Each row of the table is a timed byte stream of the AT
// dialogue; it is replayed on invented time through the receive thread's
// framer twice, with gap framing and with fast framing, at 2400, 9600 and
// 115200 baud, with the bytes of each chunk arriving one by one at the line's
// pace (a UART) and all at once (an adapter that hands over whole chunks).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/AtLines.h"
#include "session/CompleteAnswer.h"
#include "serial/BlockFramer.h"
#include "serial/CommControl.h"

namespace dtu {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using TTimePoint = IFramerClock::TTimePoint;
using Micros = std::chrono::microseconds;

TEST(CompleteAnswer, OnlyTheEndOfAnAnswerCounts) {
  struct Case {
    std::string gathered;
    std::string lastSent;
    bool complete;
  };
  const Case cases[] = {
      {"\r\nOK\r\n\r\n", "AT+WKMOD=NET\r\n", true},
      {"AT+VER?\r\n\r\n+VER:V2.2.6\r\n\r\nOK\r\n\r\n", "AT+VER?\r\n", true},
      {"\r\n+VER:V2.2.6\r\n\r\n", "AT+VER?\r\n", false},  // the value without its OK
      {"\r\nOK\r\n\r", "AT\r\n", false},
      {"\r\nOK\r\n\r\nx", "AT\r\n", false},
      {"\r\n+ERR:2\r\n\r\n", "AT+FOO?\r\n", true},
      {"AT+FOO?\r\n\r\n+ERR:2\r\n\r\n", "AT+FOO?\r\n", true},
      {"\r\n+ERR:", "AT+FOO?\r\n", false},
      {"\r\n+ERR:2\r\n", "AT+FOO?\r\n", false},
      {"+ERR\r\n\r\n", "AT\r\n", false},
      {"+ok\r\n", "a", true},
      {"a+ok\r\n", "a", true},
      {"xa+ok\r\n", "a", true},
      {"x+ok\r\n", "a", false},
      {"+ok", "a", false},
      {"a", "+++", true},
      {"a", "a", false},  // the echo of "a": its "+ok" follows
      {"a", "AT\r\n", false},
      {"aa", "+++", false},
      {"", "+++", false},
      {"AT+VER?\r\n", "AT+VER?\r\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndsWithCompleteAnswer(c.gathered, c.lastSent), c.complete)
        << testing::PrintToString(c.gathered) << " after " << testing::PrintToString(c.lastSent);
  }
}

class ManualClock : public IFramerClock {
 public:
  TTimePoint Now() const override { return now; }
  TTimePoint now{};
};

// One moment of a stream: the tool sends a text, or bytes reach it.
struct Event {
  TTimePoint at;
  bool sent;
  std::string bytes;
};

struct Block {
  std::string bytes;
  TTimePoint at;  // when the block was handed over
};

// Builds a stream on the line's pace: each chunk takes its bytes' line time.
class Stream {
 public:
  Stream(std::uint32_t baud, bool bytewise) : bytewise_(bytewise), charTime_(10'000'000'000 / baud) {}

  // The tool writes `text`; the module has it when its last byte arrived.
  Stream& Send(std::string_view text) {
    events_.push_back({at_, true, std::string(text)});
    at_ += charTime_ * static_cast<std::int64_t>(text.size());
    return *this;
  }
  // The module writes `bytes`, which arrive at the line's pace.
  Stream& Answer(std::string_view bytes) {
    if (bytewise_) {
      for (char c : bytes) {
        at_ += charTime_;
        events_.push_back({at_, false, std::string(1, c)});
      }
    } else {
      at_ += charTime_ * static_cast<std::int64_t>(bytes.size());
      events_.push_back({at_, false, std::string(bytes)});
    }
    return *this;
  }
  Stream& Pause(Micros pause) {
    at_ += pause;
    return *this;
  }

  const std::vector<Event>& Events() const { return events_; }

 private:
  bool bytewise_;
  std::chrono::nanoseconds charTime_;  // 10 bits
  TTimePoint at_{std::chrono::seconds(1)};
  std::vector<Event> events_;
};

// The receive thread's use of the framer, on invented time: a block ends
// when its end comes before the next bytes (an arrival at the very end
// starts a new block), when it is full, or at once as the framer says.
std::vector<Block> Replay(const std::vector<Event>& events, const TFramingRules& rules) {
  ManualClock clock;
  TBlockFramer framer(clock);
  framer.SetRules(rules);
  framer.SetCompleteAnswerTest(EndsWithCompleteAnswer);
  std::vector<Block> blocks;
  const auto deliver = [&] {
    blocks.push_back({std::string(framer.Block()), clock.now});
    framer.Clear();
  };
  const auto deliverUntil = [&](TTimePoint until) {
    for (auto end = framer.End(); end && *end <= until; end = framer.End()) {
      clock.now = *end;
      deliver();
    }
  };
  for (const Event& e : events) {
    deliverUntil(e.at);
    clock.now = e.at;
    if (e.sent) {
      framer.SetLastSent(e.bytes);
      continue;
    }
    std::string_view rest = e.bytes;
    while (!rest.empty()) {
      const std::size_t n = std::min(rest.size(), framer.Room());
      std::memcpy(framer.Tail(), rest.data(), n);
      framer.Added(n);
      rest.remove_prefix(n);
      if (framer.EndsNow(false)) deliver();
    }
    if (framer.EndsNow(true)) deliver();
  }
  deliverUntil(TTimePoint::max());
  return blocks;
}

std::vector<std::string> Texts(const std::vector<Block>& blocks) {
  std::vector<std::string> texts;
  for (const Block& b : blocks) texts.push_back(b.bytes);
  return texts;
}

const std::string kVerLine = "AT+VER?\r\n";
const std::string kVerReply = "\r\n+VER:V2.2.6\r\n\r\nOK\r\n\r\n";
const std::string kSetLine = "AT+WKMOD=NET\r\n";
const std::string kOk = "\r\nOK\r\n\r\n";
const std::string kError = "\r\n+ERR:2\r\n\r\n";
const std::string kBootMenu = "\r\n'F': update firmware\r\n'G': run application\r\n'R': restart module\r\n>";
const std::string kHelp =
    "\r\n+H:AT+NAME? query, AT+NAME=value set\r\n" + std::string(300, 'h') + "\r\n\r\nOK\r\n\r\n";
// Random bytes as a module's garbage: no '+', so no marker can form.
const std::string kGarbage = "\x8f\x11q\xe2\r\x7f\x00\x93\n\xc4zz\x05\xb1\xf0\x3a"s;

struct Row {
  const char* name;
  // Builds the stream; `interval` is the read interval at the row's baud rate.
  std::function<void(Stream&, Micros interval)> build;
  int blocks;          // what gap framing gives
  bool endsComplete;   // the last block ends with a complete answer
};

std::vector<Row> Rows() {
  const std::string_view garbage = kGarbage;
  return {
      {"an echo in its own burst",
       [](Stream& s, Micros interval) { s.Send(kVerLine).Answer(kVerLine).Pause(interval + 40ms).Answer(kVerReply); },
       2, true},
      {"an echo joined to its reply after 20 ms",
       [](Stream& s, Micros) { s.Send(kVerLine).Answer(kVerLine).Pause(20ms).Answer(kVerReply); }, 1, true},
      {"an echo and its reply back to back",
       [](Stream& s, Micros) { s.Send(kSetLine).Answer(kSetLine).Answer(kOk); }, 1, true},
      {"a reply without echo", [](Stream& s, Micros) { s.Send(kVerLine).Pause(20ms).Answer(kVerReply); }, 1, true},
      {"a value and its OK apart, within the interval",
       [](Stream& s, Micros interval) {
         s.Send(kVerLine).Answer("\r\n+VER:V2.2.6\r\n\r\n").Pause(interval / 2).Answer("OK\r\n\r\n");
       },
       1, true},
      {"a reply split by a short pause",
       [](Stream& s, Micros interval) {
         s.Send(kVerLine).Answer(kVerLine).Answer(kVerReply.substr(0, 13)).Pause(interval / 2).Answer(kVerReply.substr(13));
       },
       1, true},
      {"a reply split by a pause beyond the interval: first part only logged",
       [](Stream& s, Micros interval) {
         s.Send(kVerLine).Answer(kVerLine).Answer(kVerReply.substr(0, 13)).Pause(interval + 30ms).Answer(kVerReply.substr(13));
       },
       2, true},
      {"an +ERR: answer", [](Stream& s, Micros) { s.Send("AT+FOO?\r\n").Answer("AT+FOO?\r\n").Answer(kError); }, 1,
       true},
      {"an +ERR: answer split at its code",
       [](Stream& s, Micros interval) {
         s.Send("AT+FOO?\r\n").Answer("\r\n+ERR:").Pause(interval / 2).Answer("2\r\n\r\n");
       },
       1, true},
      {"an +ERR: answer split beyond the interval",
       [](Stream& s, Micros interval) {
         s.Send("AT+FOO?\r\n").Answer("\r\n+ERR:").Pause(interval + 30ms).Answer("2\r\n\r\n");
       },
       2, false},
      {"garbage before the reply",
       [garbage](Stream& s, Micros) { s.Send(kVerLine).Answer(kVerLine).Answer(garbage).Answer(kVerReply); }, 1,
       true},
      {"garbage in its own burst before an error",
       [garbage](Stream& s, Micros interval) {
         s.Send(kVerLine).Answer(garbage).Pause(interval + 10ms).Answer(kError);
       },
       2, true},
      {"garbage alone", [garbage](Stream& s, Micros) { s.Answer(garbage).Answer(garbage); }, 1, false},
      {"the time-out recovery with +++ and a",
       [](Stream& s, Micros interval) {
         s.Send(kVerLine).Pause(5000ms);  // no answer: the reply timer fires
         s.Send("+++").Answer("a").Pause(interval + 5ms);
         s.Send("a").Answer("+ok\r\n").Pause(interval + 5ms);
         s.Send(kVerLine).Answer(kVerLine).Answer(kVerReply);
       },
       3, true},
      {"the recovery answered a+ok, the a echoed first",
       [](Stream& s, Micros interval) {
         s.Send("+++").Pause(20ms).Answer("a").Pause(interval + 5ms);
         s.Send("a").Answer("a").Pause(interval / 2).Answer("+ok\r\n");
       },
       2, true},
      {"the recovery answered a+ok in one burst",
       [](Stream& s, Micros interval) {
         s.Send("+++").Answer("a").Pause(interval + 5ms);
         s.Send("a").Answer("a+ok\r\n");
       },
       2, true},
      {"the restart text after AT+Z",
       [](Stream& s, Micros) { s.Send("AT+Z\r\n").Answer("AT+Z\r\n").Answer(kOk).Pause(500ms).Answer("line 7\r\n"); },
       2, false},
      {"a long help text", [](Stream& s, Micros) { s.Send("AT+H\r\n").Answer(kHelp); }, 1, true},
      {"more than a block of data",
       [](Stream& s, Micros) { s.Answer(std::string(TBlockFramer::kBlockSize + 100, 'd') + kOk); }, 2, true},
      {"the boot menu and the upgrade question",
       [](Stream& s, Micros interval) {
         s.Answer(kBootMenu).Pause(interval + 5ms);
         s.Send("F").Answer("F\r\nSure to update, 'Y' or 'N'\r\n>").Pause(interval + 5ms);
         s.Send("Y").Answer("Y\r\n");
       },
       3, false},
  };
}

TEST(ReplyFraming, FastRepliesCutTheBlocksOfGapFraming) {
  for (const std::uint32_t baud : {2400u, 9600u, 115200u}) {
    TLineSettings line;
    line.BaudRate = baud;
    const Micros interval = std::chrono::milliseconds(ReadIntervalForBaud(baud));
    const TFramingRules gapRules{.ReadInterval = std::chrono::milliseconds(ReadIntervalForBaud(baud))};
    TFramingRules fastRules = gapRules;
    fastRules.ConfirmationGap = ConfirmationGap(line);
    for (const bool bytewise : {true, false}) {
      for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(baud) + " baud, " +
                     (bytewise ? "byte by byte" : "whole chunks"));
        Stream stream(baud, bytewise);
        row.build(stream, interval);
        const std::vector<Block> gap = Replay(stream.Events(), gapRules);
        const std::vector<Block> fast = Replay(stream.Events(), fastRules);
        EXPECT_EQ(gap.size(), static_cast<std::size_t>(row.blocks));
        EXPECT_EQ(Texts(fast), Texts(gap));
        if (gap.empty() || fast.size() != gap.size()) continue;

        // Gap framing waits out the interval behind the last byte; fast
        // framing only the confirmation gap behind a complete answer.
        const TTimePoint lastByte = stream.Events().back().at;
        EXPECT_EQ(gap.back().at, lastByte + gapRules.ReadInterval);
        EXPECT_EQ(fast.back().at, lastByte + (row.endsComplete ? fastRules.ConfirmationGap : interval));
      }
    }
  }
}

}  // namespace
}  // namespace dtu
