#pragma once
// Image files for the upgrade tests, a driver that runs a whole transfer
// against the receiver model, and the check of a refused image choice.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "common/TempDir.h"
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

// Choosing `path` after a good image (`good`, a file it may write) is
// refused with one error line, releases the earlier image, and the boot
// loader's 'C' then finds none.
inline void ExpectChoiceRefused(const std::string& good, const std::string& path) {
  UpgradeHarness h;
  WriteFileBytes(good, "abc");
  ASSERT_TRUE(h.upgrade->OpenImage(good));
  h.log.lines.clear();

  EXPECT_FALSE(h.upgrade->OpenImage(path));
  EXPECT_FALSE(h.upgrade->HasImage());
  ASSERT_EQ(h.log.lines.size(), 1u);
  EXPECT_EQ(h.log.lines[0].first, LogColour::Error);
  h.upgrade->StartAwaitingTransfer();
  h.Feed("C");
  EXPECT_TRUE(h.log.Has(LogColour::Error, "info_AbsentFwFlie"));
  EXPECT_EQ(h.TickWrites(), "");
}

}  // namespace dtu::test
