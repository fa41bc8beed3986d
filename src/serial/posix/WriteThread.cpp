#include "serial/WriteThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "serial/CommError.h"
#include "serial/posix/WakeFd.h"

namespace dtu {

namespace {

// How often a drain looks whether the driver has sent its last byte: the
// kernel offers no wait for that which the stop signal could cut short.
constexpr int kLineEmptyCheckMs = 5;

}  // namespace

void TWriteThread::PrepareThread() { pthread_setname_np(pthread_self(), "dtu-tx"); }

bool TWriteThread::WaitForWork() {
  pollfd fds[3] = {{FdOf(link_.Stop), POLLIN, 0}, {FdOf(link_.Queue.Wake()), POLLIN, 0}, {FdOf(link_.Drain), POLLIN, 0}};
  if (::poll(fds, 3, -1) < 0) {
    if (errno == EINTR) return true;
    events_.RequestHangup(SystemReason("waiting for data to send", errno));
    return false;
  }
  return fds[0].revents == 0;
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
  const TWriteDeadline deadline(link_.Live, block.size());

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
    if (deadline.Limited()) {
      timeoutMs = static_cast<int>(deadline.LeftMs());
      if (timeoutMs == 0) {
        events_.RequestHangup("write time-out: " + std::to_string(done) + " of " +
                              std::to_string(block.size()) + " bytes sent");
        return false;
      }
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
