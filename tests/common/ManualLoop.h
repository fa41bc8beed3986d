#pragma once
// Deterministic stand-ins for the main thread and timers.
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "support/MainThread.h"

namespace dtu::test {

// Collects posted tasks; RunPending runs them on the calling thread.
class ManualMainThread : public IMainThread {
 public:
  void Post(std::function<void()> task) override;
  // Runs the tasks queued so far (and those they post). Returns how many ran.
  int RunPending();
  // Runs tasks until `done` holds or `timeoutMs` passes, sleeping briefly
  // between empty polls. For tests with real worker threads.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs);

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

// A timer that fires only when the test says so.
class ManualTimer : public ITimer {
 public:
  void SetInterval(int ms) override { interval_ = ms; }
  int Interval() const override { return interval_; }
  void SetSingleShot(bool singleShot) override { singleShot_ = singleShot; }
  void Start() override { if (!active_) ++starts_; active_ = true; }
  void Stop() override { active_ = false; }
  bool IsActive() const override { return active_; }

  // Fires the timer as its interval expiring would; no effect when stopped.
  void Fire();
  int Starts() const { return starts_; }  // starts from the stopped state

 private:
  int interval_ = 0;
  bool singleShot_ = false;
  bool active_ = false;
  int starts_ = 0;
};

class ManualTimerFactory : public ITimerFactory {
 public:
  std::unique_ptr<ITimer> CreateTimer() override;
  // Timers made so far, in order of creation (owned by their callers).
  const std::vector<ManualTimer*>& Timers() const { return timers_; }

 private:
  std::vector<ManualTimer*> timers_;
};

}  // namespace dtu::test
