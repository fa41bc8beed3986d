#pragma once
// Ctrl+C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) as an
// ordinary end of a command that runs until stopped: the signal handler only
// writes a byte to a pipe, and a helper thread reads it and calls the given
// function there, which hands the work to the event loop (Post, Quit).
#include <functional>
#include <thread>

namespace dtu::cli {

class TStopSignals {
 public:
  // Catches the signals until destroyed; `onStop` runs on the helper thread
  // at the first of them. One at a time.
  explicit TStopSignals(std::function<void()> onStop);
  // Restores the signals' default actions.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  std::function<void()> onStop_;
  std::thread waiter_;
};

}  // namespace dtu::cli
