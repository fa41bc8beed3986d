#include "serial/BlockFramer.h"

#include <algorithm>

namespace dtu {
namespace {

// The one-byte answers of an XModem receiver to a block: ACK and NAK.
bool IsXModemReply(char c) { return c == '\x06' || c == '\x15'; }

}  // namespace

void TBlockFramer::SetRules(const TFramingRules& rules) {
  if (rules == rules_) return;
  rules_ = rules;
  Judge();
}

void TBlockFramer::SetCompleteAnswerTest(TCompleteAnswerTest test) {
  completeAnswer_ = std::move(test);
  Judge();
}

void TBlockFramer::SetLastSent(std::string_view text) {
  lastSent_.assign(text);
  Judge();
}

void TBlockFramer::Added(std::size_t n) {
  // Bytes that only began an error mark still show that the line is busy.
  const TTimePoint now = clock_.Now();
  if (n > 0 && size_ == 0) first_ = now;
  size_ += std::min(n, Room());
  last_ = now;
  if (n > 0) Judge();
}

void TBlockFramer::Clear() {
  size_ = 0;
  complete_ = false;
}

void TBlockFramer::Judge() {
  complete_ = size_ > 0 && rules_.ConfirmationGap.count() > 0 && completeAnswer_ &&
              completeAnswer_(Block(), lastSent_);
}

bool TBlockFramer::EndsNow(bool drained) const {
  if (size_ == 0) return false;
  if (size_ == kBlockSize) return true;
  if (rules_.ReadInterval.count() == 0 && rules_.ReadTotal.count() == 0) return true;
  return drained && rules_.LoneRepliesAtOnce && size_ == 1 && IsXModemReply(block_[0]);
}

std::optional<TBlockFramer::TTimePoint> TBlockFramer::End() const {
  if (size_ == 0) return std::nullopt;
  std::optional<TTimePoint> end;
  const auto earlier = [&end](TTimePoint t) {
    if (!end || t < *end) end = t;
  };
  if (rules_.ReadInterval.count() > 0) earlier(last_ + rules_.ReadInterval);
  if (rules_.ReadTotal.count() > 0) earlier(first_ + rules_.ReadTotal);
  if (complete_) earlier(last_ + rules_.ConfirmationGap);
  return end;
}

std::chrono::microseconds ConfirmationGap(const TLineSettings& line) {
  constexpr std::chrono::microseconds kShortest{1000};
  if (line.BaudRate == 0) return kShortest;
  // In half bits, so that 1.5 stop bits stay exact.
  std::uint64_t halfBits = 2 * (1 + static_cast<std::uint64_t>(line.ByteSize) + 5);
  if (line.Parity != TParity::None) halfBits += 2;
  halfBits += line.StopBits == TStopBits::_1 ? 2 : line.StopBits == TStopBits::_1_5 ? 3 : 4;
  // 3.5 characters = 7 half characters; us = 7 * halfBits / 4 * 1e6 / baud, rounded up.
  const std::uint64_t numerator = 7 * halfBits * 1000000;
  const std::uint64_t denominator = 4 * std::uint64_t{line.BaudRate};
  const auto us = static_cast<std::chrono::microseconds::rep>((numerator + denominator - 1) / denominator);
  return std::max(kShortest, std::chrono::microseconds(us));
}

}  // namespace dtu
