#include "serial/ReadThread.h"

#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "serial/BlockFramer.h"
#include "serial/CommError.h"
#include "serial/posix/WakeFd.h"

namespace dtu {

namespace {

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

timespec ToTimespec(std::chrono::steady_clock::duration d) {
  if (d < d.zero()) d = d.zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

void TReadThread::PrepareThread() {
  pthread_setname_np(pthread_self(), "dtu-rx");
  // The end of a block is a wait of 1 ms or so: the kernel's default slack
  // of 50 us on each wake-up would be a noticeable part of it.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void TReadThread::Body() {
  const int fd = static_cast<int>(link_.Port);
  TLiveSettings& live = link_.Live;
  TMarkedInput marks;
  TErrorCounters counters(fd);
  const TSteadyFramerClock clock;
  TBlockFramer framer(clock);
  std::uint64_t answerVersion = ~std::uint64_t{0};

  std::uint8_t raw[kBlockSize];

  auto deliver = [&] { Deliver(framer); };
  auto hangup = [&](std::string reason) {
    deliver();  // what came before the loss is still the module's output
    events_.RequestHangup(std::move(reason));
  };
  auto refresh = [&] { RefreshRules(framer, answerVersion); };

  for (;;) {
    refresh();
    // Here the driver held nothing more when last read.
    if (framer.EndsNow(!marks.HoldsByte())) {
      deliver();
      continue;
    }

    // When does the block being gathered end? Past the end (a late wake-up)
    // the poll only looks once more for bytes that are already there.
    timespec wait {};
    timespec* waitp = nullptr;
    if (const std::optional<TBlockFramer::TTimePoint> end = framer.End()) {
      wait = ToTimespec(*end - clock.Now());
      waitp = &wait;
    }

    pollfd fds[3] = {{FdOf(link_.Stop), POLLIN, 0}, {FdOf(link_.SettingsChanged), POLLIN, 0}, {fd, POLLIN, 0}};
    const int r = ::ppoll(fds, 3, waitp, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      hangup(SystemReason("waiting for input", errno));
      return;
    }
    if (fds[0].revents != 0) return;  // stop: ClosePort discards what is pending
    if (r == 0) {                     // quiet until the block's end
      deliver();
      continue;
    }
    if (fds[1].revents != 0) {
      // New settings count for the block being gathered too: its end is
      // worked out again, and bytes already waiting are read as usual.
      link_.SettingsChanged.Clear();
      if (fds[2].revents == 0) continue;
      refresh();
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
      const std::size_t room = framer.Room() - (marks.HoldsByte() ? 1 : 0);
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
      TMarkCounts found;
      framer.Added(marks.Decode(raw, static_cast<std::size_t>(n), framer.Tail(), live.MarkOptions(), found));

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

      if (framer.EndsNow(false)) {
        deliver();
        break;
      }
    }
  }
}

}  // namespace dtu
