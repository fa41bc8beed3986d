/*
 * Runs work once after a window's first paint: a watcher owned by the window filters its events,
 * and on the first paint it queues the work and unhooks itself.
 */
#include "gui/WhenOnScreen.h"

#include <utility>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace dtu {
namespace {

class TFirstPaintWatch final : public QObject {
 public:
  TFirstPaintWatch(QWidget* window, std::function<void()> work) : QObject(window), work_(std::move(work)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !posted_) {
      posted_ = true;
      watched->removeEventFilter(this);
      // After the paint in progress, not inside it.
      QTimer::singleShot(0, this, [this] {
        // The work is moved to a local so that it no longer depends on the watcher, which
        // deleteLater schedules for removal.
        const std::function<void()> work = std::move(work_);
        deleteLater();
        work();
      });
    }
    return false;
  }

 private:
  std::function<void()> work_;
  bool posted_ = false;
};

}  // namespace

void WhenOnScreen(QWidget* window, std::function<void()> work) { new TFirstPaintWatch(window, std::move(work)); }

}  // namespace dtu
