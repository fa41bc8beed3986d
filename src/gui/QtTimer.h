#pragma once
// ITimer over a precise QTimer, for the GUI thread: it never fires before
// its interval.
#include <memory>

#include <QTimer>

#include "support/MainThread.h"

namespace dtu {

class QtTimer : public ITimer {
 public:
  // Create and use on the GUI thread; OnTimeout runs there.
  QtTimer();
  ~QtTimer() override;
  QtTimer(const QtTimer&) = delete;
  QtTimer& operator=(const QtTimer&) = delete;

  // Changing the interval of a running timer starts that interval afresh.
  void SetInterval(int ms) override;
  int Interval() const override;
  void SetSingleShot(bool singleShot) override;
  // A running timer keeps its current interval running.
  void Start() override;
  void Stop() override;
  bool IsActive() const override;

 private:
  std::unique_ptr<QTimer> timer_;
};

class QtTimerFactory : public ITimerFactory {
 public:
  std::unique_ptr<ITimer> CreateTimer() override;
};

}  // namespace dtu
