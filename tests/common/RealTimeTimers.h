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

  std::unique_ptr<ITimer> CreateTimer() override { return std::make_unique<Timer>(*this); }

 private:
  // Main-thread state of one timer; firings hold it weakly.
  struct State {
    ITimer* owner = nullptr;
    int interval = 0;
    bool singleShot = false;
    bool active = false;
    std::uint64_t generation = 0;  // a start or stop makes earlier firings stale
  };

  class Timer : public ITimer {
   public:
    explicit Timer(RealTimeTimerFactory& factory) : factory_(factory), state_(std::make_shared<State>()) {
      state_->owner = this;
    }
    ~Timer() override { state_->owner = nullptr; }
    void SetInterval(int ms) override { state_->interval = ms; }
    int Interval() const override { return state_->interval; }
    void SetSingleShot(bool singleShot) override { state_->singleShot = singleShot; }
    void Start() override {
      if (state_->active) return;  // a running timer keeps its interval
      state_->active = true;
      factory_.Schedule(state_, ++state_->generation);
    }
    void Stop() override {
      state_->active = false;
      ++state_->generation;
    }
    bool IsActive() const override { return state_->active; }

   private:
    RealTimeTimerFactory& factory_;
    std::shared_ptr<State> state_;
  };

  struct Due {
    std::weak_ptr<State> state;
    std::uint64_t generation;
  };

  // Main thread: the firing of this start of the timer, one interval from now.
  void Schedule(const std::shared_ptr<State>& state, std::uint64_t generation) {
    const auto due = Clock::now() + std::chrono::milliseconds(state->interval);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      schedule_.emplace(due, Due{state, generation});
    }
    wake_.notify_all();
  }

  // Main thread: runs a firing unless the timer was stopped, restarted or destroyed since.
  void Fire(const std::weak_ptr<State>& weak, std::uint64_t generation) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->owner == nullptr || !state->active || state->generation != generation) return;
    if (state->singleShot) {
      state->active = false;
      ++state->generation;
    } else {
      Schedule(state, generation);
    }
    if (state->owner->OnTimeout) state->owner->OnTimeout();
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
      Due due = first->second;
      schedule_.erase(first);
      mainThread_.Post([this, due] { Fire(due.state, due.generation); });
    }
  }

  IMainThread& mainThread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<Clock::time_point, Due> schedule_;
  bool stop_ = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace dtu::test
