#pragma once
// Decides where a received block ends: the receive thread gathers bytes into
// the framer and asks it when the block is over. Time comes from an injected
// clock, so the rules can be replayed on invented time.
//
// A block ends
// - at once when it is full (4096 bytes) or when every time-out is 0;
// - at once when it is a lone XModem ACK or NAK with nothing behind it at the
//   driver, while LoneRepliesAtOnce is on;
// - when the line has been quiet for the read interval, or the read total
//   time-out (counted from the block's first byte) has passed;
// - with fast replies on, when the bytes gathered end with a complete answer
//   and the line has then been quiet for the confirmation gap. What counts as
//   a complete answer is the layer above's business: it hands in the test
//   and the text it sent last.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "serial/CommTypes.h"

namespace dtu {

class IFramerClock {
 public:
  using TTimePoint = std::chrono::steady_clock::time_point;
  virtual ~IFramerClock() = default;
  virtual TTimePoint Now() const = 0;
};

// The real clock of the receive thread.
class TSteadyFramerClock final : public IFramerClock {
 public:
  TTimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

// True when `gathered` ends with a complete answer to `lastSent`. Runs on the
// receive thread: it must depend on its arguments alone.
using TCompleteAnswerTest = std::function<bool(std::string_view gathered, std::string_view lastSent)>;

struct TFramingRules {
  std::chrono::milliseconds ReadInterval{10};  // 0: no interval
  std::chrono::milliseconds ReadTotal{0};      // from the first byte; 0: none
  bool LoneRepliesAtOnce = false;
  // Fast replies: the quiet time that confirms a complete answer; 0: off.
  std::chrono::microseconds ConfirmationGap{0};

  bool operator==(const TFramingRules&) const = default;
};

class TBlockFramer {
 public:
  using TTimePoint = IFramerClock::TTimePoint;
  static constexpr std::size_t kBlockSize = 4096;

  explicit TBlockFramer(const IFramerClock& clock) : clock_(clock) {}

  void SetRules(const TFramingRules& rules);
  // Empty: no block counts as a complete answer.
  void SetCompleteAnswerTest(TCompleteAnswerTest test);
  void SetLastSent(std::string_view text);

  // The free space after the bytes gathered; Added(n) takes n bytes written
  // there as arrived now.
  char* Tail() { return block_ + size_; }
  std::size_t Room() const { return kBlockSize - size_; }
  void Added(std::size_t n);

  bool Empty() const { return size_ == 0; }
  std::string_view Block() const { return {block_, size_}; }
  void Clear();

  // The block ends without waiting. `drained`: the driver holds no further
  // byte, not even half of an error mark.
  bool EndsNow(bool drained) const;
  // When the block ends if no further byte arrives; none while empty or
  // when no time-out is set (EndsNow then holds).
  std::optional<TTimePoint> End() const;
  // Whether the bytes gathered end with a complete answer (fast replies on).
  bool Complete() const { return complete_; }

 private:
  void Judge();

  const IFramerClock& clock_;
  TFramingRules rules_;
  TCompleteAnswerTest completeAnswer_;
  std::string lastSent_;
  char block_[kBlockSize];
  std::size_t size_ = 0;
  TTimePoint first_{};
  TTimePoint last_{};
  bool complete_ = false;
};

// The confirmation gap of fast replies at the line's settings: 3.5 character
// times (start, data, parity and stop bits), at least 1 ms.
std::chrono::microseconds ConfirmationGap(const TLineSettings& line);

}  // namespace dtu
