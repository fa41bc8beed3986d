/*
 * Turns SIGINT, SIGTERM and SIGHUP into a callback on the Qt main thread. The handler writes the
 * signal number as one byte to a non-blocking pipe. A socket notifier on the pipe's read end
 * drains it and calls back. The pipe's ends are global, so only one instance may exist at a time,
 * and the destructor restores default handling before closing them.
 */
#include "gui/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <stdexcept>

namespace dtu {
namespace {

static_assert(SIGHUP == kQuitHangUp && SIGINT == kQuitInterrupt && SIGTERM == kQuitTerminate);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int pipeFds[2] = {-1, -1};

// Restoring errno keeps the interrupted code's value, which the write may change.
extern "C" void OnQuitSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  // A full pipe already holds a pending request; nothing more to say.
  [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

struct TQuitSignals::TReceiver {
  QSocketNotifier* notifier = nullptr;
};

TQuitSignals::TQuitSignals(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)), receiver_(std::make_unique<TReceiver>()) {
  if (pipeFds[0] >= 0) throw std::logic_error("TQuitSignals: only one at a time");
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("TQuitSignals: pipe2 failed");
  receiver_->notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(receiver_->notifier, &QSocketNotifier::activated, this, [this] {
    char buffer[64];
    int last = 0;
    // All pending bytes are read, so several signals make one call with the last of them; the loop
    // ends when the empty pipe's read returns -1.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) last = buffer[n - 1];
    if (last != 0 && onSignal_) onSignal_(last);
  });
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

TQuitSignals::~TQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  delete receiver_->notifier;
  close(pipeFds[0]);
  close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace dtu
