#include "gui/QtMainThread.h"

#include <exception>

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

namespace dtu {

QtMainThread::QtMainThread() : receiver_(std::make_unique<QObject>()) {
  // The tasks must run in the application's thread even if this object is
  // made elsewhere.
  if (QCoreApplication* app = QCoreApplication::instance()) receiver_->moveToThread(app->thread());
}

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
