/*
 * Moves the main thread's TTimeouts and TLineSettings into the atomic fields of TLiveSettings. It
 * also reads those fields back out as the framer's rules and the marked-input options the receive
 * thread uses. Each field is stored and loaded on its own, with relaxed order.
 */
#include "serial/PortLink.h"

#include <algorithm>

namespace dtu {

void TLiveSettings::Store(const TTimeouts& t) {
  ReadIntervalTimeout.store(t.ReadIntervalTimeout, std::memory_order_relaxed);
  ReadTotalTimeoutMultiplier.store(t.ReadTotalTimeoutMultiplier, std::memory_order_relaxed);
  ReadTotalTimeoutConstant.store(t.ReadTotalTimeoutConstant, std::memory_order_relaxed);
  WriteTotalTimeoutMultiplier.store(t.WriteTotalTimeoutMultiplier, std::memory_order_relaxed);
  WriteTotalTimeoutConstant.store(t.WriteTotalTimeoutConstant, std::memory_order_relaxed);
}

void TLiveSettings::Store(const TLineSettings& s) {
  // Parity errors count only when checking is on and the line has a parity bit. Replacing marked
  // bytes also needs this, whatever ReplaceWhenParityError says.
  const bool checked = s.ParityCheck && s.Parity != TParity::None;
  ReplaceMarked.store(s.ReplaceWhenParityError && checked, std::memory_order_relaxed);
  ReplacedChar.store(s.ReplacedChar, std::memory_order_relaxed);
  IgnoreNullChar.store(s.IgnoreNullChar, std::memory_order_relaxed);
  ParityChecked.store(checked, std::memory_order_relaxed);
  ConfirmationGapUs.store(ConfirmationGap(s).count(), std::memory_order_relaxed);
}

TFramingRules TLiveSettings::FramingRules() const {
  // Time-outs of up to 2^32-1 ms times the block size exceed what the clock
  // can add; beyond about 34 years a wait is as good as endless.
  constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;
  TFramingRules rules;
  rules.ReadInterval = std::chrono::milliseconds(ReadIntervalTimeout.load(std::memory_order_relaxed));
  // This is computed in 64 bits because a multiplier near 2^32 times the block size overflows 32
  // bits. For example, multiplier 2 and constant 50 give 2*4096+50 = 8242 ms.
  const std::uint64_t total =
      std::uint64_t{ReadTotalTimeoutMultiplier.load(std::memory_order_relaxed)} * TBlockFramer::kBlockSize +
      ReadTotalTimeoutConstant.load(std::memory_order_relaxed);
  rules.ReadTotal = std::chrono::milliseconds(static_cast<std::int64_t>(std::min(total, kLongestWaitMs)));
  rules.LoneRepliesAtOnce = LoneRepliesAtOnce.load(std::memory_order_relaxed);
  // Without fast replies, ConfirmationGap stays as a default-built TFramingRules has it. The
  // stored gap waits for the setting to be turned on.
  if (FastReplies.load(std::memory_order_relaxed)) {
    rules.ConfirmationGap = std::chrono::microseconds(ConfirmationGapUs.load(std::memory_order_relaxed));
  }
  return rules;
}

TMarkedInputOptions TLiveSettings::MarkOptions() const {
  TMarkedInputOptions o;
  o.ReplaceMarked = ReplaceMarked.load(std::memory_order_relaxed);
  o.ReplacedChar = ReplacedChar.load(std::memory_order_relaxed);
  o.IgnoreNullChar = IgnoreNullChar.load(std::memory_order_relaxed);
  return o;
}

}  // namespace dtu
