#include "gui/QtMainThread.h"

#include <exception>

#include <QMetaObject>
#include <QtGlobal>

namespace dtu {

QtMainThread::QtMainThread() : receiver_(std::make_unique<QObject>()) {}

QtMainThread::~QtMainThread() = default;

void QtMainThread::Post(std::function<void()> task) {
  if (!task) return;
  QMetaObject::invokeMethod(
      receiver_.get(),
      [task = std::move(task)] {
        // An exception must not unwind through Qt's event loop.
        try {
          task();
        } catch (const std::exception& e) {
          qWarning("Main-thread task failed: %s", e.what());
        } catch (...) {
          qWarning("Main-thread task failed");
        }
      },
      Qt::QueuedConnection);
}

}  // namespace dtu
