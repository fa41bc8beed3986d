#pragma once
// Strips the driver's error marks (PARMRK) from received bytes.
//
// With PARMRK the line discipline reports a byte received with a parity or
// framing error as FF 00 x, a break as FF 00 00, and a real FF byte as FF FF.
// A mark may be split across two reads, so the decoder keeps its state.
#include <cstddef>
#include <cstdint>

namespace dtu {

struct TMarkedInputOptions {
  bool ReplaceMarked = false;  // put ReplacedChar in place of a byte received in error
  char ReplacedChar = 0;
  bool IgnoreNullChar = false; // drop zero data bytes (also the zero of a break)
};

struct TMarkCounts {
  int ErrorBytes = 0;  // FF 00 x with x != 0
  int Breaks = 0;      // FF 00 00
};

class TMarkedInput {
 public:
  // Decodes `n` raw bytes into `out`; returns the number of data bytes written.
  // `out` must hold n bytes, or n + 1 when HoldsByte() (an FF left from the
  // previous call may come out together with the next byte). Marks met are
  // added to `counts`.
  std::size_t Decode(const std::uint8_t* raw, std::size_t n, char* out,
                     const TMarkedInputOptions& options, TMarkCounts& counts);

  bool HoldsByte() const { return state_ == State::AfterFF; }
  void Reset() { state_ = State::Plain; }

 private:
  enum class State : std::uint8_t { Plain, AfterFF, AfterFF00 };
  State state_ = State::Plain;
};

}  // namespace dtu
