#include "serial/WriteThread.h"

#include <algorithm>
#include <exception>

#include "serial/LineSettings.h"

namespace dtu {

namespace {

// 2^32-1 ms times a block's length exceeds what the clock can add; beyond
// about 34 years a wait is as good as endless.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;

}  // namespace

TWriteDeadline::TWriteDeadline(const TLiveSettings& live, std::size_t length)
    : limitMs_(std::min(std::uint64_t{live.WriteTotalTimeoutMultiplier.load(std::memory_order_relaxed)} * length +
                            live.WriteTotalTimeoutConstant.load(std::memory_order_relaxed),
                        kLongestWaitMs)),
      end_(Clock::now() + std::chrono::milliseconds(limitMs_)) {}

long long TWriteDeadline::LeftMs() const {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
  return std::clamp<long long>(left, 0, 1000000);
}

void TWriteThread::Start() { thread_ = std::thread([this] { Run(); }); }

void TWriteThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TWriteThread::Run() {
  PrepareThread();
  try {
    Body();
  } catch (const std::exception& e) {
    events_.RequestHangup(std::string("transmit: ") + e.what());
  }
  // Whatever ended the thread, later hand-overs must fail rather than wait
  // for a writer that is gone. What a drain put on the line stays there: on
  // a pseudo-terminal the flush would take back bytes the peer has not read.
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
      if (!WaitForWork()) return;
      continue;
    }
    if (link_.Stop.IsSet()) return;
    if (!WriteBlock(block)) return;
    justWrote = true;
    queue.MarkWritten();
  }
}

}  // namespace dtu
