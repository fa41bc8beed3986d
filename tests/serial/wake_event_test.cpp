// The workers' wake event: set from one thread, seen by a waiter on another,
// and kept until cleared.
#include <gtest/gtest.h>

#include <thread>

#include "serial/WakeEvent.h"

namespace dtu {
namespace {

TEST(WakeEvent, StaysSetUntilClearedAndWaitSeesItAtOnce) {
  TWakeEvent event;
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0)) << "an unset event with no time to wait";

  event.Set();
  event.Set();  // a second set is not a second wake-up to consume
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(60000)) << "set already: no wait";
  EXPECT_TRUE(event.IsSet()) << "waiting does not consume it";

  event.Clear();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0));
}

TEST(WakeEvent, AWaiterWakesWhenAnotherThreadSetsIt) {
  TWakeEvent event;
  bool woke = false;
  std::thread waiter([&] { woke = event.Wait(60000); });
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
}

}  // namespace
}  // namespace dtu
