#include "serial/ReadThread.h"

#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "serial/CommError.h"

namespace dtu {

namespace {

using Clock = std::chrono::steady_clock;

// The driver's error counters, where it keeps them (real UARTs and most USB
// adapters; not pseudo-terminals).
class TErrorCounters {
 public:
  explicit TErrorCounters(int fd) : fd_(fd) { supported_ = Read(last_); }
  bool Supported() const { return supported_; }

  // Flags for the errors counted since the last call.
  std::uint32_t NewErrors(bool parityChecked) {
    serial_icounter_struct now {};
    if (!Read(now)) return 0;
    std::uint32_t flags = 0;
    if (now.frame != last_.frame) flags |= CE_FRAME;
    if (now.parity != last_.parity && parityChecked) flags |= CE_RXPARITY;
    if (now.overrun != last_.overrun) flags |= CE_OVERRUN;
    if (now.buf_overrun != last_.buf_overrun) flags |= CE_RXOVER;
    if (now.brk != last_.brk) flags |= CE_BREAK;
    last_ = now;
    return flags;
  }

 private:
  bool Read(serial_icounter_struct& c) const { return ::ioctl(fd_, TIOCGICOUNT, &c) == 0; }

  int fd_;
  bool supported_ = false;
  serial_icounter_struct last_ {};
};

// Time-outs of up to 2^32-1 ms times the block size exceed what the clock can
// add; beyond about 34 years a wait is as good as endless.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;

// The one-byte answers of an XModem receiver to a block: ACK and NAK.
bool IsXModemReply(char c) { return c == '\x06' || c == '\x15'; }

timespec ToTimespec(Clock::duration d) {
  if (d < Clock::duration::zero()) d = Clock::duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

void TReadThread::Start() { thread_ = std::thread([this] { Run(); }); }

void TReadThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TReadThread::Run() {
  pthread_setname_np(pthread_self(), "dtu-rx");
  try {
    Body();
  } catch (const std::exception& e) {
    events_.RequestHangup(std::string("receive: ") + e.what());
  }
}

void TReadThread::Body() {
  const int fd = link_.Fd;
  TLiveSettings& live = link_.Live;
  TMarkedInput marks;
  TErrorCounters counters(fd);

  char block[kBlockSize];
  std::size_t len = 0;
  std::uint8_t raw[kBlockSize];
  Clock::time_point firstByte{}, lastByte{};

  auto deliver = [&] {
    if (len == 0) return;
    std::shared_ptr<char[]> copy(new char[len + 1]);
    std::memcpy(copy.get(), block, len);
    copy[len] = 0;
    events_.ReceivedData(std::move(copy), static_cast<std::uint16_t>(len));
    len = 0;
  };
  auto hangup = [&](std::string reason) {
    deliver();  // what came before the loss is still the module's output
    events_.RequestHangup(std::move(reason));
  };

  for (;;) {
    // Here the driver held nothing more when last read: a lone XModem reply
    // need not wait for the gap.
    if (len == 1 && !marks.HoldsByte() && live.LoneRepliesAtOnce.load(std::memory_order_relaxed) &&
        IsXModemReply(block[0])) {
      deliver();
    }

    // When does the block being gathered end?
    timespec wait {};
    timespec* waitp = nullptr;
    if (len > 0) {
      const auto interval = std::chrono::milliseconds(live.ReadIntervalTimeout.load(std::memory_order_relaxed));
      const auto total = std::chrono::milliseconds(std::min(
          std::uint64_t{live.ReadTotalTimeoutMultiplier.load(std::memory_order_relaxed)} * kBlockSize +
              live.ReadTotalTimeoutConstant.load(std::memory_order_relaxed),
          kLongestWaitMs));
      Clock::time_point end = Clock::time_point::max();
      if (interval.count() > 0) end = lastByte + interval;
      if (total.count() > 0 && firstByte + total < end) end = firstByte + total;
      if (end == Clock::time_point::max()) {  // time-outs switched off meanwhile
        deliver();
        continue;
      }
      // Past the end (a late wake-up) this only looks once more for bytes
      // that are already there.
      wait = ToTimespec(end - Clock::now());
      waitp = &wait;
    }

    pollfd fds[3] = {{link_.Stop.Fd(), POLLIN, 0}, {link_.SettingsChanged.Fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    const int r = ::ppoll(fds, 3, waitp, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      hangup(SystemReason("waiting for input", errno));
      return;
    }
    if (fds[0].revents != 0) return;  // stop: ClosePort discards what is pending
    if (r == 0) {                     // quiet for the interval: the block ends
      deliver();
      continue;
    }
    if (fds[1].revents != 0) {
      // A new read interval counts for the block being gathered too: the end
      // is worked out again, and bytes already waiting are read as usual.
      link_.SettingsChanged.Clear();
      if (fds[2].revents == 0) continue;
    }
    if (fds[2].revents & POLLNVAL) {
      hangup("the port was closed under the receive thread");
      return;
    }
    const bool lineDown = (fds[2].revents & (POLLHUP | POLLERR)) != 0;

    // Take what the driver holds until it is empty or a block is complete;
    // then back to the poll, so that a flood cannot hold off the stop signal.
    bool readAny = false;
    for (;;) {
      const std::size_t room = kBlockSize - len - (marks.HoldsByte() ? 1 : 0);
      if (room == 0) {
        deliver();
        break;
      }
      const ssize_t n = ::read(fd, raw, room);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (lineDown && !readAny) {
          hangup("the device hung up");
          return;
        }
        break;
      }
      if (n < 0) {
        hangup(SystemReason("reading from the port", errno));
        return;
      }
      if (n == 0) {
        hangup("the device was disconnected (end of input)");
        return;
      }
      readAny = true;
      const auto now = Clock::now();
      TMarkCounts found;
      const std::size_t got =
          marks.Decode(raw, static_cast<std::size_t>(n), block + len, live.MarkOptions(), found);
      if (got > 0 && len == 0) firstByte = now;
      len += got;
      lastByte = now;

      const bool parityChecked = live.ParityChecked.load(std::memory_order_relaxed);
      std::uint32_t flags = 0;
      if (counters.Supported()) {
        flags = counters.NewErrors(parityChecked);
      } else {
        // Without counters a marked byte cannot tell parity from framing.
        if (found.ErrorBytes > 0) flags |= parityChecked ? CE_RXPARITY : CE_FRAME;
        if (found.Breaks > 0) flags |= CE_BREAK;
      }
      if (flags != 0) events_.ReceiveError(flags);

      const bool noTimeouts = live.ReadIntervalTimeout.load(std::memory_order_relaxed) == 0 &&
                              live.ReadTotalTimeoutMultiplier.load(std::memory_order_relaxed) == 0 &&
                              live.ReadTotalTimeoutConstant.load(std::memory_order_relaxed) == 0;
      if (len == kBlockSize || noTimeouts) {
        deliver();
        break;
      }
    }
  }
}

}  // namespace dtu
