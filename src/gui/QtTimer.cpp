#include "gui/QtTimer.h"

#include <functional>

namespace dtu {

QtTimer::QtTimer() : timer_(std::make_unique<QTimer>()) {
  // Qt's default coarse timers may fire up to 5 % early: the reply timer of
  // 5000 ms would then give up on a module answering after 4.8 s. A precise
  // timer never fires before its interval.
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    // A copy, so the handler may replace OnTimeout while it runs.
    const std::function<void()> handler = OnTimeout;
    if (handler) handler();
  });
}

QtTimer::~QtTimer() = default;

void QtTimer::SetInterval(int ms) { timer_->setInterval(ms < 0 ? 0 : ms); }
int QtTimer::Interval() const { return timer_->interval(); }
void QtTimer::SetSingleShot(bool singleShot) { timer_->setSingleShot(singleShot); }

void QtTimer::Start() {
  // QTimer::start() would restart a running interval.
  if (!timer_->isActive()) timer_->start();
}

void QtTimer::Stop() { timer_->stop(); }
bool QtTimer::IsActive() const { return timer_->isActive(); }

std::unique_ptr<ITimer> QtTimerFactory::CreateTimer() { return std::make_unique<QtTimer>(); }

}  // namespace dtu
