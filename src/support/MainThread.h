#pragma once
// The seams between the core and the application's event loop. The Qt
// application gives real ones; tests give the manual ones of tests/common,
// which they drive step by step.
#include <functional>
#include <memory>

namespace dtu {

// Runs tasks on the main thread, in the order posted. Post is safe to call
// from any thread; the task runs later, never inside Post.
class IMainThread {
 public:
  virtual ~IMainThread() = default;
  virtual void Post(std::function<void()> task) = 0;
};

// A main-thread timer. Single-shot or periodic; OnTimeout runs on the main
// thread. Start on a running timer leaves its interval running as it is.
class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void SetInterval(int ms) = 0;
  virtual int Interval() const = 0;
  virtual void SetSingleShot(bool singleShot) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;

  std::function<void()> OnTimeout;
};

// Makes timers for the core's owners (sequencer, upgrade).
class ITimerFactory {
 public:
  virtual ~ITimerFactory() = default;
  virtual std::unique_ptr<ITimer> CreateTimer() = 0;
};

}  // namespace dtu
