#include "serial/WriteThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>

#include "serial/CommError.h"
#include "serial/posix/WakeFd.h"
#include "serial/LineSettings.h"

namespace dtu {

namespace {

using Clock = std::chrono::steady_clock;

// 2^32-1 ms times a block's length exceeds what the clock can add; beyond
// about 34 years a wait is as good as endless.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;

// How often a drain looks whether the driver has sent its last byte: the
// kernel offers no wait for that which the stop signal could cut short.
constexpr int kLineEmptyCheckMs = 5;

}  // namespace

void TWriteThread::Start() { thread_ = std::thread([this] { Run(); }); }

void TWriteThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TWriteThread::Run() {
  pthread_setname_np(pthread_self(), "dtu-tx");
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
      pollfd fds[3] = {{FdOf(link_.Stop), POLLIN, 0}, {FdOf(queue.Wake()), POLLIN, 0}, {FdOf(link_.Drain), POLLIN, 0}};
      if (::poll(fds, 3, -1) < 0) {
        if (errno == EINTR) continue;
        events_.RequestHangup(SystemReason("waiting for data to send", errno));
        return;
      }
      if (fds[0].revents != 0) return;
      continue;
    }
    if (link_.Stop.IsSet()) return;
    if (!WriteBlock(block)) return;
    justWrote = true;
    queue.MarkWritten();
  }
}

bool TWriteThread::WaitLineEmpty() {
  for (;;) {
    int pending = 0;
    // A driver that cannot tell (or a device that is gone) has nothing left to wait for.
    if (::ioctl(static_cast<int>(link_.Port), TIOCOUTQ, &pending) != 0 || pending <= 0) return true;
    pollfd stop{FdOf(link_.Stop), POLLIN, 0};
    const int r = ::poll(&stop, 1, kLineEmptyCheckMs);
    if (r < 0 && errno != EINTR) return true;
    if (r > 0) return false;
  }
}

bool TWriteThread::WriteBlock(const std::string& block) {
  const int fd = static_cast<int>(link_.Port);
  const TLiveSettings& live = link_.Live;
  const std::uint64_t limitMs = std::min(
      std::uint64_t{live.WriteTotalTimeoutMultiplier.load(std::memory_order_relaxed)} * block.size() +
          live.WriteTotalTimeoutConstant.load(std::memory_order_relaxed),
      kLongestWaitMs);
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);

  std::size_t done = 0;
  bool lineDown = false;
  while (done < block.size()) {
    const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      lineDown = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      events_.RequestHangup(SystemReason("writing to the port", errno));
      return false;
    }
    // The driver is full (flow control or a slow line): wait for room.
    if (lineDown) {
      events_.RequestHangup("the device hung up while data was being sent");
      return false;
    }
    int timeoutMs = -1;
    if (limitMs > 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        events_.RequestHangup("write time-out: " + std::to_string(done) + " of " +
                              std::to_string(block.size()) + " bytes sent");
        return false;
      }
      timeoutMs = static_cast<int>(left > 1000000 ? 1000000 : left);
    }
    pollfd fds[2] = {{FdOf(link_.Stop), POLLIN, 0}, {fd, POLLOUT, 0}};
    const int r = ::poll(fds, 2, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      events_.RequestHangup(SystemReason("waiting to send", errno));
      return false;
    }
    if (fds[0].revents != 0) return false;  // stop: the block is abandoned silently
    if (fds[1].revents & POLLNVAL) {
      events_.RequestHangup("the port was closed under the transmit thread");
      return false;
    }
    lineDown = (fds[1].revents & (POLLHUP | POLLERR)) != 0;
  }
  return true;
}

}  // namespace dtu
