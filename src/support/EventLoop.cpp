/*
 * Runs posted tasks and timer firings on one thread. Post and Quit take the mutex and wake the
 * loop through the condition variable. Run first drains the tasks, then fires the timers that are
 * due in order of due time, then sleeps until a task, Quit, or the earliest due time.
 */
#include "support/EventLoop.h"

#include <utility>

namespace dtu {

TEventLoop::~TEventLoop() = default;

void TEventLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

std::unique_ptr<ITimer> TEventLoop::CreateTimer() {
  return std::make_unique<TScheduledTimer>(
      [this](const TTimerFiring& firing, int intervalMs) { Schedule(firing, intervalMs); });
}

void TEventLoop::Quit(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    exitCode_ = code;
  }
  wake_.notify_one();
}

void TEventLoop::Schedule(const TTimerFiring& firing, int intervalMs) {
  schedule_.emplace(Clock::now() + std::chrono::milliseconds(intervalMs), firing);
}

bool TEventLoop::RunOneTask() {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once quit is set, no further task runs, even one already queued.
    if (quit_ || tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

int TEventLoop::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reset so that a loop quit earlier can run again.
    quit_ = false;
  }
  while (true) {
    // Tasks first, so blocks that arrived are handled before a timer that
    // fell due while they waited.
    while (RunOneTask()) {
    }
    while (!schedule_.empty() && schedule_.begin()->first <= Clock::now()) {
      // Copied and erased before firing, so a timer started again from its own callback can add a
      // new entry.
      const TTimerFiring firing = schedule_.begin()->second;
      schedule_.erase(schedule_.begin());
      TScheduledTimer::Fire(firing);
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) break;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (quit_) return exitCode_;
    // Tasks posted while timers fired are run before the loop sleeps.
    if (!tasks_.empty()) continue;
    // Stale firings of stopped timers only cost a wake-up.
    if (schedule_.empty()) {
      wake_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
    } else {
      wake_.wait_until(lock, schedule_.begin()->first, [this] { return quit_ || !tasks_.empty(); });
    }
  }
}

}  // namespace dtu
