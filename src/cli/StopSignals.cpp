/*
 * Stops the command on SIGINT, SIGTERM or SIGHUP: the handler only writes one byte into a pipe,
 * and a waiter thread reads it and calls the given function outside the handler. The pipe's ends
 * live in a file-scope array, so one instance exists at a time. The destructor puts the signals
 * back to their default action, wakes the waiter with a finish byte, joins it and closes the pipe.
 */
#include "cli/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace dtu::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kSignalled = 1;
constexpr char kFinish = 0;
int pipeFds[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  // write() may be called from a signal handler. errno is saved and restored because the handler
  // can interrupt code that is about to read it.
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &kSignalled, 1);
  errno = saved;
}

}  // namespace

TStopSignals::TStopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
  if (pipeFds[0] >= 0) throw std::logic_error("TStopSignals: only one at a time");
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("TStopSignals: pipe2 failed");
  waiter_ = std::thread([this] {
    char byte = kFinish;
    ssize_t n = 0;
    // A signal that lands during read() makes it fail with EINTR, so the read is retried.
    do n = ::read(pipeFds[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    // A finish byte or a closed pipe ends the thread without calling onStop_, so only a signal
    // byte stops the command.
    if (n == 1 && byte == kSignalled) onStop_();
  });
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

TStopSignals::~TStopSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  // Wakes a waiter still waiting; one that has run reads nothing more.
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &kFinish, 1);
  waiter_.join();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  // Resetting the ends lets the next instance pass the check in the constructor.
  pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace dtu::cli
