/*
 * Hands each firing to the schedule callback as a weak reference to the timer's shared state plus
 * the current generation. Start, Stop and a single-shot firing bump the generation, so Fire drops
 * firings queued before the last change. A periodic timer schedules its next firing before running
 * its handler.
 */
#include "support/ScheduledTimer.h"

#include <utility>

namespace dtu {

TScheduledTimer::TScheduledTimer(TSchedule schedule)
    : schedule_(std::move(schedule)), state_(std::make_shared<TTimerState>()) {
  state_->owner = this;
}

TScheduledTimer::~TScheduledTimer() { state_->owner = nullptr; }

void TScheduledTimer::Start() {
  if (state_->active) return;  // a running timer keeps its interval
  state_->active = true;
  ++state_->generation;
  ScheduleNext();
}

void TScheduledTimer::Stop() {
  state_->active = false;
  ++state_->generation;
}

void TScheduledTimer::ScheduleNext() {
  schedule_(TTimerFiring{state_, state_->generation}, state_->interval < 0 ? 0 : state_->interval);
}

void TScheduledTimer::Fire(const TTimerFiring& firing) {
  const std::shared_ptr<TTimerState> state = firing.state.lock();
  // The destructor clears owner, so a firing that outlives its timer is dropped too.
  if (!state || state->owner == nullptr || !state->active || state->generation != firing.generation) return;
  TScheduledTimer& timer = *state->owner;
  if (state->singleShot) {
    state->active = false;
    ++state->generation;
  } else {
    timer.ScheduleNext();
  }
  if (timer.OnTimeout) {
    // A copy: the handler may replace itself or destroy the timer.
    const std::function<void()> handler = timer.OnTimeout;
    handler();
  }
}

}  // namespace dtu
