#include "serial/WriteThread.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "serial/CommError.h"
#include "serial/LineSettings.h"
#include "serial/win32/Win32.h"

namespace dtu {

namespace {

using Clock = std::chrono::steady_clock;

// 2^32-1 ms times a block's length exceeds what the clock can add; beyond
// about 34 years a wait is as good as endless.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;

// How often a drain looks whether the driver has sent its last byte: the
// system offers no wait for that which the stop signal could cut short
// (FlushFileBuffers waits, but cannot be stopped).
constexpr DWORD kLineEmptyCheckMs = 5;

}  // namespace

void TWriteThread::Start() { thread_ = std::thread([this] { Run(); }); }

void TWriteThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TWriteThread::Run() {
  // A block asked for by a reply goes out before the machine's other work.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  try {
    Body();
  } catch (const std::exception& e) {
    events_.RequestHangup(std::string("transmit: ") + e.what());
  }
  // Whatever ended the thread, later hand-overs must fail rather than wait
  // for a writer that is gone.
  if (!link_.Drained.load(std::memory_order_acquire)) FlushOutput(link_.Port);
  link_.Queue.Close();
  link_.WriterEnded.Set();
}

void TWriteThread::Body() {
  TTransmitQueue& queue = link_.Queue;
  bool justWrote = true;  // the first empty queue after the start is reported too
  std::string block;
  for (;;) {
    queue.ClearWake();
    if (!queue.Pop(block)) {
      if (justWrote) events_.SendDataEmpty();
      justWrote = false;
      if (link_.Drain.IsSet()) {
        if (WaitLineEmpty()) link_.Drained.store(true, std::memory_order_release);
        return;
      }
      const HANDLE waits[3] = {HandleOf(link_.Stop), HandleOf(queue.Wake()), HandleOf(link_.Drain)};
      const DWORD r = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
      if (r == WAIT_OBJECT_0) return;
      if (r == WAIT_OBJECT_0 + 1 || r == WAIT_OBJECT_0 + 2) continue;
      events_.RequestHangup(SystemReason("waiting for data to send", static_cast<int>(GetLastError())));
      return;
    }
    if (link_.Stop.IsSet()) return;
    if (!WriteBlock(block)) return;
    justWrote = true;
    queue.MarkWritten();
  }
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
  const TLiveSettings& live = link_.Live;
  const std::uint64_t limitMs = std::min(
      std::uint64_t{live.WriteTotalTimeoutMultiplier.load(std::memory_order_relaxed)} * block.size() +
          live.WriteTotalTimeoutConstant.load(std::memory_order_relaxed),
      kLongestWaitMs);
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);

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
        if (limitMs > 0) {
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
          if (left <= 0) {
            timedOut = true;
            break;
          }
          wait = static_cast<DWORD>(std::min<long long>(left, 1000000));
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
