#include "support/EventLoop.h"

#include <utility>

namespace dtu {

class TEventLoop::Timer final : public ITimer {
 public:
  explicit Timer(TEventLoop& loop) : loop_(loop), state_(std::make_shared<TimerState>()) {
    state_->onTimeout = &OnTimeout;
  }
  ~Timer() override {
    state_->alive = false;
    state_->onTimeout = nullptr;
  }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(int ms) override { state_->interval = ms; }
  int Interval() const override { return state_->interval; }
  void SetSingleShot(bool singleShot) override { state_->singleShot = singleShot; }
  void Start() override {
    if (state_->active) return;  // a running timer keeps its interval
    state_->active = true;
    ++state_->generation;
    loop_.Schedule(state_);
  }
  void Stop() override {
    state_->active = false;
    ++state_->generation;
  }
  bool IsActive() const override { return state_->active; }

 private:
  TEventLoop& loop_;
  std::shared_ptr<TimerState> state_;
};

TEventLoop::~TEventLoop() = default;

void TEventLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

std::unique_ptr<ITimer> TEventLoop::CreateTimer() { return std::make_unique<Timer>(*this); }

void TEventLoop::Quit(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    exitCode_ = code;
  }
  wake_.notify_one();
}

void TEventLoop::Schedule(const std::shared_ptr<TimerState>& state) {
  const auto due = Clock::now() + std::chrono::milliseconds(state->interval < 0 ? 0 : state->interval);
  schedule_.emplace(due, Due{state, state->generation});
}

void TEventLoop::Fire(const Due& due) {
  const std::shared_ptr<TimerState> state = due.state.lock();
  if (!state || !state->alive || !state->active || state->generation != due.generation) return;
  if (state->singleShot) {
    state->active = false;
    ++state->generation;
  } else {
    Schedule(state);
  }
  if (state->onTimeout != nullptr && *state->onTimeout) {
    // A copy: the handler may replace itself or drop the timer.
    const std::function<void()> handler = *state->onTimeout;
    handler();
  }
}

bool TEventLoop::RunOneTask() {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(mutex_);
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
    quit_ = false;
  }
  while (true) {
    // Tasks first, so blocks that arrived are handled before a timer that
    // fell due while they waited.
    while (RunOneTask()) {
    }
    while (!schedule_.empty() && schedule_.begin()->first <= Clock::now()) {
      const Due due = schedule_.begin()->second;
      schedule_.erase(schedule_.begin());
      Fire(due);
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) break;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (quit_) return exitCode_;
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
