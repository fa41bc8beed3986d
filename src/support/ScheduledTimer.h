#pragma once
// A main-thread timer whose firings are scheduled by someone else: an event
// loop, or a helper thread that posts them to the main thread. Each firing
// names the start it belongs to, so one of a timer that was stopped,
// restarted or destroyed since is dropped.
#include <cstdint>
#include <functional>
#include <memory>

#include "support/MainThread.h"

namespace dtu {

class TScheduledTimer;

// What a scheduler keeps of a timer; the timer itself may be gone by the
// time a firing falls due.
struct TTimerState {
  TScheduledTimer* owner = nullptr;  // null once the timer is destroyed
  int interval = 0;
  bool singleShot = false;
  bool active = false;
  std::uint64_t generation = 0;  // each start or stop makes earlier firings stale
};

struct TTimerFiring {
  std::weak_ptr<TTimerState> state;
  std::uint64_t generation = 0;
};

class TScheduledTimer final : public ITimer {
 public:
  // Called on the main thread with a firing due one interval from now.
  using TSchedule = std::function<void(const TTimerFiring& firing, int intervalMs)>;

  explicit TScheduledTimer(TSchedule schedule);
  ~TScheduledTimer() override;
  TScheduledTimer(const TScheduledTimer&) = delete;
  TScheduledTimer& operator=(const TScheduledTimer&) = delete;

  void SetInterval(int ms) override { state_->interval = ms; }
  int Interval() const override { return state_->interval; }
  void SetSingleShot(bool singleShot) override { state_->singleShot = singleShot; }
  void Start() override;
  void Stop() override;
  bool IsActive() const override { return state_->active; }

  // Main thread: runs a firing unless it is stale. A periodic timer is
  // scheduled again before its handler runs.
  static void Fire(const TTimerFiring& firing);

 private:
  void ScheduleNext();

  TSchedule schedule_;
  std::shared_ptr<TTimerState> state_;
};

}  // namespace dtu
