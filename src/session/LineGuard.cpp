/*
 * Holds back one send until a single-shot timer, restarted by each write, has run out, then
 * releases it from the timeout.
 */
#include "session/LineGuard.h"

#include <utility>

namespace dtu {

TLineGuard::TLineGuard(ITimerFactory& timers) : timer_(timers.CreateTimer()) {
  timer_->SetSingleShot(true);
  timer_->OnTimeout = [this] { Elapsed(); };
}

TLineGuard::~TLineGuard() {
  timer_->Stop();
  timer_->OnTimeout = nullptr;
}

void TLineGuard::SetGuardMs(int ms) {
  guardMs_ = ms;
  // A guard of zero or less releases any held send at once.
  if (ms <= 0) {
    timer_->Stop();
    Elapsed();
  }
}

void TLineGuard::NoteSent() {
  if (guardMs_ <= 0) return;
  timer_->Stop();
  timer_->SetInterval(guardMs_);
  timer_->Start();
}

void TLineGuard::Reset() {
  timer_->Stop();
  held_ = nullptr;
}

void TLineGuard::WhenQuiet(std::function<void()> send) {
  if (Quiet()) {
    held_ = nullptr;
    send();
    return;
  }
  held_ = std::move(send);
}

void TLineGuard::Elapsed() {
  if (!held_) return;
  // Taken first: the send notes itself and may hold the next one.
  std::function<void()> send = std::move(held_);
  // Cleared explicitly because a moved-from std::function is left in an unspecified state.
  held_ = nullptr;
  send();
}

}  // namespace dtu
