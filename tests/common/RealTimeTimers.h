#pragma once
// Timers that run in real time and fire on a given main thread: a helper
// thread waits for the earliest due time and posts the firing as a task, so
// OnTimeout runs where the test's loop runs the main thread's tasks.
// Header-only, for the end-to-end tests and the benchmarks.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "support/MainThread.h"
#include "support/ScheduledTimer.h"

namespace dtu::test {

class RealTimeTimerFactory : public ITimerFactory {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RealTimeTimerFactory(IMainThread& mainThread) : mainThread_(mainThread), worker_([this] { Run(); }) {}
  // Timers made here must be destroyed before the factory's main thread;
  // firings still queued when a timer is gone are dropped.
  ~RealTimeTimerFactory() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  RealTimeTimerFactory(const RealTimeTimerFactory&) = delete;
  RealTimeTimerFactory& operator=(const RealTimeTimerFactory&) = delete;

  std::unique_ptr<ITimer> CreateTimer() override {
    return std::make_unique<TScheduledTimer>(
        [this](const TTimerFiring& firing, int intervalMs) { Schedule(firing, intervalMs); });
  }

 private:
  // Main thread: the firing, one interval from now, for the helper thread to post.
  void Schedule(const TTimerFiring& firing, int intervalMs) {
    const auto due = Clock::now() + std::chrono::milliseconds(intervalMs);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      schedule_.emplace(due, firing);
    }
    wake_.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (schedule_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const auto first = schedule_.begin();
      if (Clock::now() < first->first) {
        wake_.wait_until(lock, first->first);
        continue;
      }
      const TTimerFiring firing = first->second;
      schedule_.erase(first);
      mainThread_.Post([firing] { TScheduledTimer::Fire(firing); });
    }
  }

  IMainThread& mainThread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<Clock::time_point, TTimerFiring> schedule_;
  bool stop_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace dtu::test
