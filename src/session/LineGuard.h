#pragma once
// The guard time around the escape "+++": a module takes it as the escape
// only after a silence on the line, and packs anything within its packing
// interval into one frame with it. Every byte handed to the port starts the
// silence over; a "+++" waits until it has lasted the guard time. A port
// just opened has said nothing yet, so its first "+++" goes at once. The
// time is kept by an injected timer. Main thread only.
#include <functional>
#include <memory>

#include "support/MainThread.h"

namespace dtu {

class TLineGuard {
 public:
  explicit TLineGuard(ITimerFactory& timers);
  ~TLineGuard();
  TLineGuard(const TLineGuard&) = delete;
  TLineGuard& operator=(const TLineGuard&) = delete;

  // 0 (the default): no guard, everything goes at once.
  void SetGuardMs(int ms);
  int GuardMs() const { return guardMs_; }

  // Bytes went to the port: the silence starts over.
  void NoteSent();
  // The port was opened: nothing was said on it.
  void Reset();
  // The line has been silent for the guard time.
  bool Quiet() const { return !timer_->IsActive(); }
  // Runs `send` once the line is quiet: now, or when the guard time is up.
  // A later call replaces a send still held.
  void WhenQuiet(std::function<void()> send);
  // A send still held is dropped.
  void Drop() { held_ = nullptr; }
  bool Holding() const { return held_ != nullptr; }

 private:
  void Elapsed();

  std::unique_ptr<ITimer> timer_;
  int guardMs_ = 0;
  std::function<void()> held_;
};

}  // namespace dtu
