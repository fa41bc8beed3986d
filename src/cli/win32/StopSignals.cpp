#include "cli/StopSignals.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dtu::cli {

// The console's events come on a thread the system makes for each one.
struct TStopSignals::TState {
  std::function<void()> onStop;
  bool stopped = false;  // onStop was called
};

namespace {

std::mutex gMutex;
std::condition_variable gEnded;
TStopSignals::TState* gCurrent = nullptr;  // the one that takes the events; null once it ended

// A closed console, a logoff or a shutdown ends the process once the
// handler returns (after a few seconds in any case): it waits for the
// cleanup, as a program that got SIGTERM does it before it exits.
constexpr auto kCleanupWait = std::chrono::seconds(10);

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closing) return FALSE;
  std::unique_lock lock(gMutex);
  TStopSignals::TState* state = gCurrent;
  // Ended meanwhile: the next handler, the system's, ends the process.
  if (state == nullptr) return FALSE;
  if (!state->stopped) {
    state->stopped = true;
    state->onStop();
  }
  if (closing) gEnded.wait_for(lock, kCleanupWait, [state] { return gCurrent != state; });
  return TRUE;
}

}  // namespace

TStopSignals::TStopSignals(std::function<void()> onStop) : state_(std::make_unique<TState>()) {
  state_->onStop = std::move(onStop);
  {
    const std::lock_guard lock(gMutex);
    gCurrent = state_.get();
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TStopSignals::~TStopSignals() {
  {
    const std::lock_guard lock(gMutex);
    if (gCurrent == state_.get()) gCurrent = nullptr;
  }
  gEnded.notify_all();
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

}  // namespace dtu::cli
