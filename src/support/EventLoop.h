#pragma once
// A small toolkit-free main loop for programs without a window: a queue of
// posted tasks and real-time timers, all run on the thread that calls Run().
// Post may be called from any thread (the serial component's threads post
// their notifications here); timers are made, started and stopped on the
// loop's own thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "support/MainThread.h"
#include "support/ScheduledTimer.h"

namespace dtu {

class TEventLoop final : public IMainThread, public ITimerFactory {
 public:
  using Clock = std::chrono::steady_clock;

  TEventLoop() = default;
  ~TEventLoop() override;
  TEventLoop(const TEventLoop&) = delete;
  TEventLoop& operator=(const TEventLoop&) = delete;

  void Post(std::function<void()> task) override;
  // Timers must not outlive the loop; a firing of a destroyed, stopped or
  // restarted timer is dropped.
  std::unique_ptr<ITimer> CreateTimer() override;

  // Runs tasks in the order posted and timers when they fall due, until
  // Quit; returns the code given to Quit. Tasks posted before Quit but not
  // yet run stay queued for a later Run.
  int Run();
  // Ends Run after the task or timer that calls it. Any thread.
  void Quit(int code = 0);

 private:
  void Schedule(const TTimerFiring& firing, int intervalMs);
  bool RunOneTask();

  std::mutex mutex_;  // guards tasks_ and quit_
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  int exitCode_ = 0;

  std::multimap<Clock::time_point, TTimerFiring> schedule_;  // loop thread only
};

}  // namespace dtu
