#include "common/SteadyTimer.h"

#include <algorithm>
#include <thread>

namespace dtu::test {

class SteadyPolledTimer;

// The factory's timers, looked up when it is polled; a timer removes itself
// when destroyed.
struct SteadyTimerFactory::Registry {
  std::vector<SteadyPolledTimer*> timers;
};

using Clock = SteadyTimerFactory::Clock;

class SteadyPolledTimer : public ITimer {
 public:
  explicit SteadyPolledTimer(std::shared_ptr<SteadyTimerFactory::Registry> registry) : registry_(std::move(registry)) {
    registry_->timers.push_back(this);
  }
  ~SteadyPolledTimer() override {
    auto& timers = registry_->timers;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
  }

  void SetInterval(int ms) override {
    interval_ = std::chrono::milliseconds(ms < 0 ? 0 : ms);
    if (active_) due_ = Clock::now() + interval_;  // as a running QTimer restarts
  }
  int Interval() const override { return static_cast<int>(interval_.count()); }
  void SetSingleShot(bool singleShot) override { singleShot_ = singleShot; }
  void Start() override {
    if (active_) return;  // a running timer keeps its interval
    active_ = true;
    due_ = Clock::now() + interval_;
  }
  void Stop() override { active_ = false; }
  bool IsActive() const override { return active_; }

  Clock::time_point Due() const { return active_ ? due_ : Clock::time_point::max(); }

  // Fires when due; the next interval counts from the due time, or from now
  // when the poll came more than an interval late.
  bool FireIfDue(Clock::time_point now) {
    if (!active_ || now < due_) return false;
    if (singleShot_) {
      active_ = false;
    } else {
      due_ += interval_;
      if (due_ <= now) due_ = now + interval_;
    }
    if (OnTimeout) OnTimeout();  // may stop, restart or destroy this timer
    return true;
  }

 private:
  std::shared_ptr<SteadyTimerFactory::Registry> registry_;
  std::chrono::milliseconds interval_{0};
  bool singleShot_ = false;
  bool active_ = false;
  Clock::time_point due_{};
};

SteadyTimerFactory::SteadyTimerFactory() : registry_(std::make_shared<Registry>()) {}

SteadyTimerFactory::~SteadyTimerFactory() = default;

std::unique_ptr<ITimer> SteadyTimerFactory::CreateTimer() { return std::make_unique<SteadyPolledTimer>(registry_); }

int SteadyTimerFactory::FireDue() {
  const Clock::time_point now = Clock::now();
  // A handler may create or destroy timers: walk a copy and skip the ones gone.
  const std::vector<SteadyPolledTimer*> snapshot = registry_->timers;
  int fired = 0;
  for (SteadyPolledTimer* timer : snapshot) {
    const auto& current = registry_->timers;
    if (std::find(current.begin(), current.end(), timer) == current.end()) continue;
    if (timer->FireIfDue(now)) ++fired;
  }
  return fired;
}

SteadyTimerFactory::Clock::time_point SteadyTimerFactory::NextDue() const {
  Clock::time_point next = Clock::time_point::max();
  for (const SteadyPolledTimer* timer : registry_->timers) next = std::min(next, timer->Due());
  return next;
}

bool SteadyTimerFactory::RunUntil(ManualMainThread& mainThread, const std::function<bool()>& done, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    mainThread.RunPending();
    FireDue();
    if (done()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // Posted tasks are polled every millisecond; a due timer wakes the loop sooner.
    const Clock::time_point wake = std::min({NextDue(), deadline, now + std::chrono::milliseconds(1)});
    if (wake > now) std::this_thread::sleep_until(wake);
  }
}

}  // namespace dtu::test
