#include "cli/StopSignals.h"

#include <pthread.h>

namespace dtu::cli {

TStopSignals::TStopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  sigaddset(&set_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set_, &before_);
  waiter_ = std::thread([this] {
    int signal = 0;
    sigwait(&set_, &signal);
    if (!ending_.load()) onStop_();
  });
}

TStopSignals::~TStopSignals() {
  ending_.store(true);
  // The waiter takes this one itself: the signal is blocked in every thread.
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace dtu::cli
