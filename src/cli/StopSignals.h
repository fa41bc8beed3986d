#pragma once
// Ctrl+C (SIGINT) and SIGTERM as an ordinary end of a command that runs
// until stopped: a helper thread takes them with sigwait and calls the given
// function, so the event loop ends the usual way and the program cleans up.
// Make it before any other thread, which then inherits the blocked signals.
#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace dtu::cli {

class TStopSignals {
 public:
  explicit TStopSignals(std::function<void()> onStop);
  // Restores the signals as they were.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  std::function<void()> onStop_;
  sigset_t set_{};
  sigset_t before_{};
  std::atomic<bool> ending_{false};
  std::thread waiter_;
};

}  // namespace dtu::cli
