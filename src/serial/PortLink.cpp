#include "serial/PortLink.h"

namespace dtu {

void TLiveSettings::Store(const TTimeouts& t) {
  ReadIntervalTimeout.store(t.ReadIntervalTimeout, std::memory_order_relaxed);
  ReadTotalTimeoutMultiplier.store(t.ReadTotalTimeoutMultiplier, std::memory_order_relaxed);
  ReadTotalTimeoutConstant.store(t.ReadTotalTimeoutConstant, std::memory_order_relaxed);
  WriteTotalTimeoutMultiplier.store(t.WriteTotalTimeoutMultiplier, std::memory_order_relaxed);
  WriteTotalTimeoutConstant.store(t.WriteTotalTimeoutConstant, std::memory_order_relaxed);
}

void TLiveSettings::Store(const TLineSettings& s) {
  const bool checked = s.ParityCheck && s.Parity != TParity::None;
  ReplaceMarked.store(s.ReplaceWhenParityError && checked, std::memory_order_relaxed);
  ReplacedChar.store(s.ReplacedChar, std::memory_order_relaxed);
  IgnoreNullChar.store(s.IgnoreNullChar, std::memory_order_relaxed);
  ParityChecked.store(checked, std::memory_order_relaxed);
}

TMarkedInputOptions TLiveSettings::MarkOptions() const {
  TMarkedInputOptions o;
  o.ReplaceMarked = ReplaceMarked.load(std::memory_order_relaxed);
  o.ReplacedChar = ReplacedChar.load(std::memory_order_relaxed);
  o.IgnoreNullChar = IgnoreNullChar.load(std::memory_order_relaxed);
  return o;
}

}  // namespace dtu
