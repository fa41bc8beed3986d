#pragma once
// Image files for the upgrade tests and a driver that runs a whole transfer
// against the receiver model.
#include <cstdint>
#include <random>
#include <string>

#include "XModemReceiverModel.h"
#include "UpgradeHarness.h"

namespace dtu::test {

// Reproducible bytes of every value, control bytes of the protocol included.
inline std::string ImageBytes(std::size_t size, unsigned seed = 1) {
  std::mt19937 gen(seed);
  std::string image(size, '\0');
  for (char& c : image) c = static_cast<char>(gen() & 0xFF);
  return image;
}

// Feeds 'C', then ticks and answers every write with the receiver until the
// timer stops (the transfer finished) or `maxTicks` ran out. Blocks the
// answers make the upgrade write at once are answered in turn.
inline void RunTransfer(UpgradeHarness& h, XModemReceiverModel& rx, int maxTicks = 200000) {
  h.Feed("C");
  std::size_t answered = h.writes.size();
  for (int i = 0; i < maxTicks && h.Timer().IsActive(); ++i) {
    h.Tick();
    while (answered < h.writes.size() && h.Timer().IsActive()) h.Feed(rx.Take(h.writes[answered++]));
  }
}

}  // namespace dtu::test
