#pragma once
// A text log of the line: one line per received or sent chunk, and notes.
//   <seconds since start> RX <bytes>
//   <seconds since start> TX <bytes>
//   <seconds since start> NOTE <text>
// Bytes are written as printable ASCII; backslash, CR, LF, tab and every byte
// outside 0x20..0x7E are escaped as \\, \r, \n, \t and \xHH.
#include <cstdio>
#include <string>
#include <string_view>

#include "SimClock.h"

namespace dtu::sim {

std::string EscapeBytes(std::string_view bytes);

class Transcript {
 public:
  Transcript() = default;
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Opens (truncates) the file; false when it cannot be created.
  bool Open(const std::string& path, Micros origin);
  void Received(std::string_view bytes, Micros now) { Line("RX", EscapeBytes(bytes), now); }
  void Sent(std::string_view bytes, Micros now) { Line("TX", EscapeBytes(bytes), now); }
  void Note(std::string_view text, Micros now) { Line("NOTE", EscapeBytes(text), now); }

 private:
  void Line(std::string_view kind, const std::string& text, Micros now);

  std::FILE* file_ = nullptr;
  Micros origin_ = 0;
};

}  // namespace dtu::sim
