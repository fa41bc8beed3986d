#pragma once
// IMainThread on Qt's event loop: tasks posted from any thread run, in order,
// on the application's main (GUI) thread.
#include <functional>
#include <memory>

#include <QObject>

#include "support/MainThread.h"

namespace dtu {

class QtMainThread : public IMainThread {
 public:
  // Create after the QApplication. Tasks still queued when it is destroyed
  // are dropped; destroy it only once no other thread posts any more.
  QtMainThread();
  ~QtMainThread() override;
  QtMainThread(const QtMainThread&) = delete;
  QtMainThread& operator=(const QtMainThread&) = delete;

  // Thread-safe; the task runs later from the event loop, never inside Post.
  void Post(std::function<void()> task) override;

 private:
  // The posted calls are queued to this object, so they run in its thread.
  std::unique_ptr<QObject> receiver_;
};

}  // namespace dtu
