#pragma once
// Timers on the steady clock for tests that run real peers: a timer fires when
// its interval has really passed, but only when the test's loop polls the
// factory, so OnTimeout runs on the test's thread like every other event.
// A periodic timer that is polled late fires once and keeps its rhythm from
// then on; missed intervals are skipped, not fired in a burst.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "common/ManualLoop.h"
#include "support/MainThread.h"

namespace dtu::test {

class SteadyTimerFactory : public ITimerFactory {
 public:
  using Clock = std::chrono::steady_clock;

  SteadyTimerFactory();
  // Timers may outlive the factory; they then never fire again.
  ~SteadyTimerFactory() override;
  SteadyTimerFactory(const SteadyTimerFactory&) = delete;
  SteadyTimerFactory& operator=(const SteadyTimerFactory&) = delete;

  std::unique_ptr<ITimer> CreateTimer() override;

  // Fires every running timer whose interval has passed. Returns how many fired.
  int FireDue();
  // When the next running timer is due; Clock::time_point::max() when none runs.
  Clock::time_point NextDue() const;

  // The test's event loop: runs the main thread's tasks and the due timers
  // until `done` holds or `timeoutMs` passes. Returns done().
  bool RunUntil(ManualMainThread& mainThread, const std::function<bool()>& done, int timeoutMs);

  struct Registry;

 private:
  std::shared_ptr<Registry> registry_;
};

}  // namespace dtu::test
