#pragma once
// Line-rate emulation: each byte takes 10 bit times (start, 8 data, stop) in
// each direction, and a direction carries one byte at a time.
#include <cstddef>

#include "SimClock.h"

namespace dtu::sim {

class LinePacer {
 public:
  // `baud` 0 switches the emulation off: everything takes no time.
  explicit LinePacer(int baud) : baud_(baud) {}

  Micros Duration(std::size_t bytes) const;
  // A chunk read at `readAt` has fully arrived at the module at the returned time.
  Micros Arrival(Micros readAt, std::size_t bytes);
  // A chunk the module starts sending at `due` has fully left it at the returned time.
  Micros Departure(Micros due, std::size_t bytes);

 private:
  int baud_;
  Micros rxFree_ = 0;
  Micros txFree_ = 0;
};

}  // namespace dtu::sim
