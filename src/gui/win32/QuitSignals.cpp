/*
 * Maps console control events to the quit callback: Ctrl+C and Ctrl+Break become the interrupt
 * request, while closing, log-off and shutdown become the terminate one. The handler runs on a
 * console thread, so it queues the call onto the receiver's thread. One receiver at a time is
 * registered through an atomic pointer.
 */
#include "gui/QuitSignals.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <stdexcept>

namespace dtu {
namespace {

// The one receiver while it lives; the console's handler runs on a thread of
// its own and hands the request to the Qt main thread.
std::atomic<TQuitSignals*> current{nullptr};
std::function<void(int)>* deliver = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int request = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      request = kQuitInterrupt;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      request = kQuitTerminate;
      break;
    default:
      return FALSE;
  }
  TQuitSignals* receiver = current.load();
  if (receiver == nullptr) return FALSE;
  QMetaObject::invokeMethod(
      receiver,
      [request] {
        // This is rechecked when the call runs, since the destructor clears both globals.
        if (current.load() != nullptr && deliver != nullptr && *deliver) (*deliver)(request);
      },
      Qt::QueuedConnection);
  // TRUE marks the event handled; FALSE leaves it to the next handler, as happens for other events
  // or when there is no receiver.
  return TRUE;
}

}  // namespace

struct TQuitSignals::TReceiver {};

TQuitSignals::TQuitSignals(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)), receiver_(std::make_unique<TReceiver>()) {
  TQuitSignals* none = nullptr;
  if (!current.compare_exchange_strong(none, this)) throw std::logic_error("TQuitSignals: only one at a time");
  deliver = &onSignal_;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TQuitSignals::~TQuitSignals() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  current.store(nullptr);
  deliver = nullptr;
}

}  // namespace dtu
