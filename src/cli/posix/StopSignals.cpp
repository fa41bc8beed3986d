#include "cli/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace dtu::cli {

// A helper thread takes the signals with sigwait.
struct TStopSignals::TState {
  std::function<void()> onStop;
  sigset_t set{};
  sigset_t before{};
  std::atomic<bool> ending{false};
  std::thread waiter;
};

TStopSignals::TStopSignals(std::function<void()> onStop) : state_(std::make_unique<TState>()) {
  TState& s = *state_;
  s.onStop = std::move(onStop);
  sigemptyset(&s.set);
  sigaddset(&s.set, SIGINT);
  sigaddset(&s.set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &s.set, &s.before);
  s.waiter = std::thread([&s] {
    int signal = 0;
    sigwait(&s.set, &signal);
    if (!s.ending.load()) s.onStop();
  });
}

TStopSignals::~TStopSignals() {
  TState& s = *state_;
  s.ending.store(true);
  // The waiter takes this one itself: the signal is blocked in every thread.
  pthread_kill(s.waiter.native_handle(), SIGTERM);
  s.waiter.join();
  pthread_sigmask(SIG_SETMASK, &s.before, nullptr);
}

}  // namespace dtu::cli
