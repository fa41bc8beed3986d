/*
 * Gives chunk times at 10 bit times per byte. Each direction keeps the time it is next free, so a
 * chunk waits behind earlier ones.
 */
#include "LinePacer.h"

#include <algorithm>

namespace dtu::sim {

Micros LinePacer::Duration(std::size_t bytes) const {
  if (baud_ <= 0) return 0;
  return static_cast<Micros>(bytes) * 10 * kSeconds / baud_;
}

Micros LinePacer::Arrival(Micros readAt, std::size_t bytes) {
  rxFree_ = std::max(rxFree_, readAt) + Duration(bytes);
  return rxFree_;
}

Micros LinePacer::Departure(Micros due, std::size_t bytes) {
  txFree_ = std::max(txFree_, due) + Duration(bytes);
  return txFree_;
}

}  // namespace dtu::sim
