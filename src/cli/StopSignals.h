#pragma once
// Ctrl+C, kill and a closed terminal as a task on the event loop, so that a
// long-running command can finish what it owes before it exits. The signal
// handler only writes a byte to a pipe; a helper thread reads it and posts.
#include <functional>
#include <thread>

#include "support/MainThread.h"

namespace dtu::cli {

class TStopSignals {
 public:
  // Catches SIGINT, SIGTERM and SIGHUP until destroyed; `onSignal` runs on
  // `mainThread` once per signal. One at a time.
  TStopSignals(IMainThread& mainThread, std::function<void()> onSignal);
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

 private:
  void Wait();

  IMainThread& mainThread_;
  std::function<void()> onSignal_;
  std::thread thread_;
};

}  // namespace dtu::cli
