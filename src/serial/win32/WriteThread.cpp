#include "serial/WriteThread.h"

#include <algorithm>
#include <string>

#include "serial/CommError.h"
#include "serial/win32/Win32.h"

namespace dtu {

namespace {

// How often a drain looks whether the driver has sent its last byte: the
// system offers no wait for that which the stop signal could cut short
// (FlushFileBuffers waits, but cannot be stopped).
constexpr DWORD kLineEmptyCheckMs = 5;

}  // namespace

void TWriteThread::PrepareThread() {
  // A block asked for by a reply goes out before the machine's other work.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

bool TWriteThread::WaitForWork() {
  const HANDLE waits[3] = {HandleOf(link_.Stop), HandleOf(link_.Queue.Wake()), HandleOf(link_.Drain)};
  const DWORD r = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
  if (r == WAIT_OBJECT_0) return false;
  if (r == WAIT_OBJECT_0 + 1 || r == WAIT_OBJECT_0 + 2) return true;
  events_.RequestHangup(SystemReason("waiting for data to send", static_cast<int>(GetLastError())));
  return false;
}

bool TWriteThread::WaitLineEmpty() {
  const HANDLE port = HandleOf(link_.Port);
  for (;;) {
    // This also clears the line errors the receive thread has not seen; a
    // drain comes only with the close, after which they would not be told.
    DWORD errors = 0;
    COMSTAT status{};
    // A driver that cannot tell (or a device that is gone) has nothing left to wait for.
    if (!ClearCommError(port, &errors, &status) || status.cbOutQue == 0) return true;
    if (link_.Stop.Wait(kLineEmptyCheckMs)) return false;
  }
}

bool TWriteThread::WriteBlock(const std::string& block) {
  const HANDLE port = HandleOf(link_.Port);
  const TWriteDeadline deadline(link_.Live, block.size());

  TOverlappedEvent done;
  std::size_t sent = 0;
  while (sent < block.size()) {
    OVERLAPPED record{};
    record.hEvent = done.Get();
    const DWORD length = static_cast<DWORD>(std::min<std::size_t>(block.size() - sent, 0x7FFFFFFF));
    DWORD wrote = 0;
    if (!WriteFile(port, block.data() + sent, length, nullptr, &record)) {
      const DWORD err = GetLastError();
      if (err != ERROR_IO_PENDING) {
        if (!link_.Stop.IsSet()) events_.RequestHangup(SystemReason("writing to the port", static_cast<int>(err)));
        return false;
      }
      // Pending (flow control or a slow line): wait for it, the stop signal
      // or the write time-out.
      bool timedOut = false;
      for (;;) {
        DWORD wait = INFINITE;
        if (deadline.Limited()) {
          wait = static_cast<DWORD>(deadline.LeftMs());
          if (wait == 0) {
            timedOut = true;
            break;
          }
        }
        const HANDLE waits[2] = {HandleOf(link_.Stop), done.Get()};
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, wait);
        if (r == WAIT_OBJECT_0 + 1) break;
        if (r == WAIT_TIMEOUT) continue;
        // Stop, or a failed wait: the write is taken back before its record goes.
        const DWORD waitErr = GetLastError();
        CancelIoEx(port, &record);
        GetOverlappedResult(port, &record, &wrote, TRUE);
        if (r != WAIT_OBJECT_0) events_.RequestHangup(SystemReason("waiting to send", static_cast<int>(waitErr)));
        return false;  // stop: the block is abandoned silently
      }
      if (timedOut) {
        CancelIoEx(port, &record);
        GetOverlappedResult(port, &record, &wrote, TRUE);
        if (sent + wrote == block.size()) return true;  // it went out as the time ran out
        events_.RequestHangup("write time-out: " + std::to_string(sent + wrote) + " of " +
                              std::to_string(block.size()) + " bytes sent");
        return false;
      }
    }
    if (!GetOverlappedResult(port, &record, &wrote, FALSE)) {
      const DWORD err = GetLastError();
      if (!link_.Stop.IsSet()) events_.RequestHangup(SystemReason("writing to the port", static_cast<int>(err)));
      return false;
    }
    sent += wrote;
    if (wrote == 0 && sent < block.size()) {
      events_.RequestHangup("the device took no more data (" + std::to_string(sent) + " of " +
                            std::to_string(block.size()) + " bytes sent)");
      return false;
    }
  }
  return true;
}

}  // namespace dtu
