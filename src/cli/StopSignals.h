#pragma once
// Ctrl+C (SIGINT), SIGTERM, SIGQUIT and SIGHUP (the terminal window
// closed) as an ordinary end of a command that runs until stopped: the
// first one calls the given function from a helper thread, so the event
// loop ends the usual way and the program cleans up; later ones are ignored
// while this lives. On Windows the console's Ctrl+C, Ctrl+Break, close and
// shutdown events do the same (the last two wait for the cleanup until this
// is destroyed). Make it before any other thread, which
// then inherits the blocked signals.
#include <functional>
#include <memory>

namespace dtu::cli {

class TStopSignals {
 public:
  explicit TStopSignals(std::function<void()> onStop);
  // Restores the signals as they were.
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  struct TState;  // the system's part

 private:
  std::unique_ptr<TState> state_;
};

}  // namespace dtu::cli
