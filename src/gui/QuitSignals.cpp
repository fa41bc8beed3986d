/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls on the Qt thread through a non-blocking pipe.
 * OnQuitSignal writes the signal number as one byte, and a QSocketNotifier on the read end wakes
 * Drain in the event loop. Drain passes on the last number read. The pipe descriptors belong to
 * the whole file, so only one TQuitSignals can exist at a time.
 */
#include "gui/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <stdexcept>

#include "form/MainForm.h"

namespace dtu {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int pipeFds[2] = {-1, -1};

extern "C" void OnQuitSignal(int signal) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  // A full pipe already holds a pending request; nothing more to say.
  [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (pipeFds[0] >= 0) throw std::logic_error("TQuitSignals: only one at a time");
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("TQuitSignals: pipe2 failed");
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART resumes system calls that the signal interrupts instead of failing them with EINTR.
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

TQuitSignals::~TQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The handlers are reset before the pipe closes, so a late signal never writes to a closed
  // descriptor.
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  delete notifier_;
  close(pipeFds[0]);
  close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void TQuitSignals::Drain() {
  char buffer[64];
  int last = 0;
  // Reads until the pipe is empty, so signals that arrived together make one call. SIGINT followed
  // by SIGTERM gives onSignal_(SIGTERM).
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) last = buffer[n - 1];
  if (last != 0 && onSignal_) onSignal_(last);
}

void CloseForQuitSignal(QWidget& window, TWindowServices& services, int signal,
                        const std::function<void(const std::string& message)>& report) {
  if (signal != SIGTERM && signal != SIGHUP) {
    window.close();
    return;
  }
  const auto shown = services.ShowMessage;
  services.ShowMessage = report;
  window.close();
  services.ShowMessage = shown;
}

}  // namespace dtu
