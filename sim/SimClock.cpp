/*
 * Reads the steady clock as whole microseconds since its arbitrary origin, truncating finer ticks.
 */
#include "SimClock.h"

#include <chrono>

namespace dtu::sim {

Micros MonotonicNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace dtu::sim
