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
  // A closed terminal window sends SIGHUP: the program ends as on Ctrl+C.
  for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&s.set, stop);
  pthread_sigmask(SIG_BLOCK, &s.set, &s.before);
  s.waiter = std::thread([&s] {
    int signal = 0;
    sigwait(&s.set, &signal);
    if (s.ending.load()) return;
    // Told to end, the program cleans up whatever happened to its terminal:
    // a line for it must not stop the process as a background job's would.
    ::signal(SIGTTOU, SIG_IGN);
    s.onStop();
  });
}

TStopSignals::~TStopSignals() {
  TState& s = *state_;
  s.ending.store(true);
  // The waiter takes this one itself: the signal is blocked in every thread.
  pthread_kill(s.waiter.native_handle(), SIGTERM);
  s.waiter.join();
  // A second one already sent (a closing terminal's SIGHUP comes from the
  // system and again from the shell) would otherwise end the cleanup.
  const timespec none{};
  while (sigtimedwait(&s.set, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &s.before, nullptr);
}

}  // namespace dtu::cli
