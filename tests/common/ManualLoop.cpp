/*
 * Deterministic loop for tests: ManualMainThread queues posted tasks under a mutex and runs them
 * only when the test calls RunPending or RunUntil, and ManualTimerFactory keeps each timer it
 * makes so the test can Fire it.
 */
#include "common/ManualLoop.h"

#include <chrono>
#include <thread>

namespace dtu::test {

void ManualMainThread::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
}

int ManualMainThread::RunPending() {
  int ran = 0;
  for (;;) {
    // Running the task outside the lock lets it Post more, which run in this same call.
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

bool ManualMainThread::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    RunPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ManualTimer::Fire() {
  if (!active_) return;
  // Single-shot timers stop before the handler runs, so the handler may restart them.
  if (singleShot_) active_ = false;
  if (OnTimeout) OnTimeout();
}

std::unique_ptr<ITimer> ManualTimerFactory::CreateTimer() {
  auto timer = std::make_unique<ManualTimer>();
  timers_.push_back(timer.get());
  return timer;
}

}  // namespace dtu::test
