// The toolkit-free main loop: posted tasks from any thread, real-time timers.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/EventLoop.h"

namespace dtu {
namespace {

// Posts 1000 tasks from a second thread. Each must run on the thread that called Run, and in the
// order posted. Quit(7) sets Run's return value.
TEST(EventLoop, TasksFromOtherThreadsRunOnTheLoopInTheOrderPosted) {
  TEventLoop loop;
  std::vector<int> seen;
  const std::thread::id loopThread = std::this_thread::get_id();
  bool allOnLoop = true;
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i)
      loop.Post([&, i] {
        // Stays true only if every task ran on the loop's thread.
        allOnLoop = allOnLoop && std::this_thread::get_id() == loopThread;
        seen.push_back(i);
        // The last task quits, so Run returns only after all 1000 have run.
        if (i == 999) loop.Quit(7);
      });
  });
  EXPECT_EQ(loop.Run(), 7);
  poster.join();
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_TRUE(allOnLoop);
}

TEST(EventLoop, TimersFireAsStartedAndNotWhenStoppedOrGone) {
  TEventLoop loop;
  auto once = loop.CreateTimer();
  auto periodic = loop.CreateTimer();
  auto stopped = loop.CreateTimer();
  auto destroyed = loop.CreateTimer();
  int onceCount = 0, periodicCount = 0, stoppedCount = 0, destroyedCount = 0;
  once->SetSingleShot(true);
  once->SetInterval(1);
  once->OnTimeout = [&] { ++onceCount; };
  periodic->SetInterval(1);
  periodic->OnTimeout = [&] {
    // Runs until the other timers' firings are long past.
    if (++periodicCount == 30) loop.Quit();
  };
  // Zero-interval single shots would fire on the loop's first pass if they were still alive.
  for (auto* t : {stopped.get(), destroyed.get()}) {
    t->SetSingleShot(true);
    t->SetInterval(0);
  }
  stopped->OnTimeout = [&] { ++stoppedCount; };
  destroyed->OnTimeout = [&] { ++destroyedCount; };
  once->Start();
  periodic->Start();
  stopped->Start();
  destroyed->Start();
  // Stopped and destroyed before Run, so neither may fire at all.
  stopped->Stop();
  destroyed.reset();
  loop.Run();
  EXPECT_EQ(onceCount, 1);
  EXPECT_FALSE(once->IsActive());
  EXPECT_EQ(periodicCount, 30);
  // A periodic timer is still active after it fires.
  EXPECT_TRUE(periodic->IsActive());
  EXPECT_EQ(stoppedCount, 0);
  EXPECT_EQ(destroyedCount, 0);
}

// The handler restarts its own single-shot timer twice. Then it destroys the timer from inside its
// own callback, and the loop must carry on.
TEST(EventLoop, AHandlerMayRestartOrDropItsOwnTimer) {
  TEventLoop loop;
  auto timer = loop.CreateTimer();
  timer->SetSingleShot(true);
  timer->SetInterval(0);
  int fired = 0;
  timer->OnTimeout = [&] {
    if (++fired < 3) {
      timer->Start();
    } else {
      timer.reset();
      // Quits from a posted task once the timer is gone, so Run returns after the handler has
      // finished.
      loop.Post([&] { loop.Quit(); });
    }
  };
  timer->Start();
  loop.Run();
  EXPECT_EQ(fired, 3);
}

}  // namespace
}  // namespace dtu
