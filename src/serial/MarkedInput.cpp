/*
 * Walks the raw bytes through a three-state machine kept in state_ across calls, so a PARMRK mark
 * split between reads still decodes; data goes to out, marks to counts.
 */
#include "serial/MarkedInput.h"

namespace dtu {

std::size_t TMarkedInput::Decode(const std::uint8_t* raw, std::size_t n, char* out,
                                 const TMarkedInputOptions& options, TMarkCounts& counts) {
  std::size_t len = 0;
  auto put = [&](std::uint8_t byte) {
    // Dropped zeros mean len may fall below the number of bytes consumed.
    if (byte == 0 && options.IgnoreNullChar) return;
    out[len++] = static_cast<char>(byte);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = raw[i];
    switch (state_) {
      case State::Plain:
        if (c == 0xFF) {
          state_ = State::AfterFF;
        } else {
          put(c);
        }
        break;
      case State::AfterFF:
        if (c == 0xFF) {
          put(0xFF);
          state_ = State::Plain;
        } else if (c == 0x00) {
          state_ = State::AfterFF00;
        } else {
          // Not a mark the driver makes; keep both bytes rather than lose one.
          put(0xFF);
          put(c);
          state_ = State::Plain;
        }
        break;
      case State::AfterFF00:
        if (c == 0x00) {
          ++counts.Breaks;
          put(0x00);
        } else {
          ++counts.ErrorBytes;
          // E.g. FF 00 41 yields '?' when ReplaceMarked is set with ReplacedChar '?', else 'A'.
          put(options.ReplaceMarked ? static_cast<std::uint8_t>(options.ReplacedChar) : c);
        }
        state_ = State::Plain;
        break;
    }
  }
  // A trailing FF stays in AfterFF and comes out with the next call.
  return len;
}

}  // namespace dtu
