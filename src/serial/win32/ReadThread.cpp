#include "serial/ReadThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "serial/BlockFramer.h"
#include "serial/CommError.h"
#include "serial/win32/Win32.h"

#include <mmsystem.h>

namespace dtu {

namespace {

// The driver's error bits (ClearCommError) as the component's flags. Both
// use the system's values; CE_RXOVER (input queue full) has no driver bit
// of its own to map.
std::uint32_t LineErrorFlags(DWORD errors, bool parityChecked) {
  std::uint32_t flags = 0;
  if (errors & 0x0001) flags |= CE_RXOVER;    // CE_RXOVER
  if (errors & 0x0002) flags |= CE_OVERRUN;   // CE_OVERRUN
  if ((errors & 0x0004) && parityChecked) flags |= CE_RXPARITY;  // CE_RXPARITY
  if (errors & 0x0008) flags |= CE_FRAME;     // CE_FRAME
  if (errors & 0x0010) flags |= CE_BREAK;     // CE_BREAK
  return flags;
}

// An overlapped operation of the receive thread: its record lives on the
// thread's stack, so one still pending is cancelled and waited for before
// the thread leaves.
struct TPendingIo {
  explicit TPendingIo(HANDLE port) : Port(port) { Record.hEvent = Event.Get(); }
  ~TPendingIo() {
    if (!Pending) return;
    CancelIoEx(Port, &Record);
    DWORD ignored = 0;
    GetOverlappedResult(Port, &Record, &ignored, TRUE);
  }
  TPendingIo(const TPendingIo&) = delete;
  TPendingIo& operator=(const TPendingIo&) = delete;

  void Begin() {
    const HANDLE event = Record.hEvent;
    Record = OVERLAPPED{};
    Record.hEvent = event;
    ResetEvent(event);
  }

  HANDLE Port;
  TOverlappedEvent Event;
  OVERLAPPED Record{};
  bool Pending = false;
};

// A finer system timer while it lives.
class TTimerPeriod {
 public:
  explicit TTimerPeriod(UINT ms) : ms_(ms) { timeBeginPeriod(ms_); }
  ~TTimerPeriod() { timeEndPeriod(ms_); }
  TTimerPeriod(const TTimerPeriod&) = delete;
  TTimerPeriod& operator=(const TTimerPeriod&) = delete;

 private:
  UINT ms_;
};

// The milliseconds from now to `end`, rounded up; never INFINITE.
DWORD MillisecondsUntil(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF));
}

}  // namespace

void TReadThread::PrepareThread() {
  // A busy machine should not postpone the end of a block.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

void TReadThread::Body() {
  // The end of a block is a wait of 1 ms or so: the system's default timer
  // tick of 15.6 ms would be most of it. Asked for while the thread runs.
  const TTimerPeriod fineTimer(1);
  const HANDLE port = HandleOf(link_.Port);
  TLiveSettings& live = link_.Live;
  const TSteadyFramerClock clock;
  TBlockFramer framer(clock);
  std::uint64_t answerVersion = ~std::uint64_t{0};
  char raw[kBlockSize];
  // What the driver held when last asked: the next read takes exactly that
  // much at once, or waits for one byte when it was nothing.
  DWORD held = 0;

  auto deliver = [&] { Deliver(framer); };
  auto hangup = [&](std::string reason) {
    deliver();  // what came before the loss is still the module's output
    events_.RequestHangup(std::move(reason));
  };
  // A failed call after the stop signal is the close's own doing (PurgeComm
  // aborts what is pending): not a lost device.
  auto failed = [&](std::string_view what, DWORD err) {
    if (link_.Stop.IsSet()) return;
    hangup(SystemReason(what, static_cast<int>(err)));
  };
  auto refresh = [&] { RefreshRules(framer, answerVersion); };
  // Reports the line errors the driver holds and learns how much input
  // waits. False (the hang-up reported) when the driver cannot tell.
  auto askDriver = [&]() -> bool {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(port, &errors, &status)) {
      failed("reading the line state", GetLastError());
      return false;
    }
    const std::uint32_t flags = LineErrorFlags(errors, live.ParityChecked.load(std::memory_order_relaxed));
    if (flags != 0) events_.ReceiveError(flags);
    held = status.cbInQue;
    return true;
  };
  // Bytes a read brought: into the block, then what the driver says.
  auto took = [&](DWORD n) -> bool {
    std::memcpy(framer.Tail(), raw, n);
    framer.Added(n);
    return askDriver();
  };

  if (!SetCommMask(port, EV_RXCHAR | EV_ERR | EV_BREAK)) {
    failed("choosing the line events", GetLastError());
    return;
  }
  if (!askDriver()) return;
  TPendingIo read(port);
  TPendingIo lineEvent(port);
  // A new mask ends a line-event wait in progress (some drivers, Wine's
  // among them, do not cancel it otherwise); it goes before the records.
  struct TMaskOnExit {
    HANDLE Port;
    ~TMaskOnExit() { SetCommMask(Port, 0); }
  } maskOnExit{port};
  DWORD eventMask = 0;
  // Whether the driver can wait for line events. One that cannot (Wine's on
  // a pseudo-terminal ends every such wait at once as aborted) still tells
  // the errors through the ClearCommError after each read, and a lost device
  // through the read itself, whose failure is the hang-up.
  bool lineEvents = true;

  for (;;) {
    refresh();
    // A read in progress waits for a first byte: the driver held nothing.
    if (framer.EndsNow(held == 0)) {
      deliver();
      continue;
    }

    if (lineEvents && !lineEvent.Pending) {
      lineEvent.Begin();
      eventMask = 0;
      if (WaitCommEvent(port, &eventMask, &lineEvent.Record)) {
        // An event already there (input waiting, where a driver tells it
        // for as long as there is any): told now, the wait is made again
        // after the read, which must come first or nothing would take the input.
        if (!askDriver()) return;
      } else if (GetLastError() == ERROR_IO_PENDING) {
        lineEvent.Pending = true;
      } else {
        if (link_.Stop.IsSet()) return;
        lineEvents = false;
      }
    }
    if (!read.Pending) {
      // Never more than the block has room for: the read lands whole.
      const DWORD want = std::min<DWORD>(std::max<DWORD>(held, 1), static_cast<DWORD>(framer.Room()));
      read.Begin();
      DWORD got = 0;
      if (ReadFile(port, raw, want, &got, &read.Record)) {
        if (!took(got)) return;
        continue;
      }
      if (const DWORD err = GetLastError(); err != ERROR_IO_PENDING) {
        failed("reading from the port", err);
        return;
      }
      read.Pending = true;
    }

    // When does the block being gathered end? Past the end (a late wake-up)
    // the wait only looks once more at what is already there.
    DWORD wait = INFINITE;
    if (const std::optional<TBlockFramer::TTimePoint> end = framer.End()) wait = MillisecondsUntil(*end);

    const HANDLE waits[4] = {HandleOf(link_.Stop), HandleOf(link_.SettingsChanged), read.Event.Get(),
                             lineEvent.Event.Get()};
    const DWORD r = WaitForMultipleObjects(lineEvent.Pending ? 4 : 3, waits, FALSE, wait);
    if (r == WAIT_OBJECT_0) return;  // stop: ClosePort discards what is pending
    if (r == WAIT_TIMEOUT) {         // quiet until the block's end
      deliver();
      continue;
    }
    if (r == WAIT_OBJECT_0 + 1) {
      // New settings count for the block being gathered too: its end is
      // worked out again; a read that completed meanwhile is taken next round.
      link_.SettingsChanged.Clear();
      continue;
    }
    if (r == WAIT_OBJECT_0 + 2) {
      read.Pending = false;
      DWORD got = 0;
      if (!GetOverlappedResult(port, &read.Record, &got, FALSE)) {
        failed("reading from the port", GetLastError());
        return;
      }
      if (!took(got)) return;
      continue;
    }
    if (r == WAIT_OBJECT_0 + 3) {
      lineEvent.Pending = false;
      DWORD ignored = 0;
      if (!GetOverlappedResult(port, &lineEvent.Record, &ignored, FALSE)) {
        if (link_.Stop.IsSet()) return;
        lineEvents = false;
        continue;
      }
      // Errors and breaks are told now; received bytes (EV_RXCHAR) only
      // bring the count of what waits up to date.
      if (!askDriver()) return;
      continue;
    }
    failed("waiting for input", GetLastError());
    return;
  }
}

}  // namespace dtu
