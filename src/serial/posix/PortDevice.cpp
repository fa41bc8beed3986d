/*
 * Opens a serial node and claims it. It checks that the node is a character device answering
 * terminal ioctls, takes a non-blocking flock, sets TIOCEXCL, moves the descriptor above 0–2 and
 * flushes both directions. ReleasePortDevice clears the exclusive mode and then closes.
 */
#include "serial/PortDevice.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "serial/CommError.h"
#include "serial/LineSettings.h"
#include "serial/posix/TtyDevice.h"

namespace dtu {

std::string PortDevicePath(const std::string& name) {
  // A name with a slash is used as a path; "ttyUSB0" becomes "/dev/ttyUSB0".
  if (name.find('/') != std::string::npos) return name;
  return "/dev/" + name;
}

TPortHandle OpenPortDevice(const std::string& path) {
  int fd;
  // O_NONBLOCK keeps the open from waiting on the modem lines; O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  while ((fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd < 0) {
    const int err = errno;
    throw ECommsError(std::string(kMsgOpenFailed), SystemReason(path, err, path), IsBusyError(err));
  }

  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !IsTerminalDevice(fd)) {
    ::close(fd);
    throw ECommsError(std::string(kMsgNotCommHandle), path + ": not a serial device");
  }
  // Another program that honours the lock (or a second component here) has it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    // EWOULDBLOCK means another open file holds the flock, so it is reported as busy.
    if (err == EWOULDBLOCK) throw ECommsError(std::string(kMsgOpenFailed), BusyReason(path), true);
    throw ECommsError(std::string(kMsgOpenFailed), SystemReason(path, err, path), IsBusyError(err));
  }
  SetExclusive(fd, true);
  if (fd < 3) {  // keep ComHandle 0 meaning "closed"
    // With fd 0, this takes the lowest free descriptor from 3 up; if the dup fails, the low
    // descriptor is kept.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (high >= 0) {
      ::close(fd);
      fd = high;
    }
  }

  FlushBoth(fd);
  return fd;
}

void ReleasePortDevice(TPortHandle port) {
  const int fd = static_cast<int>(port);
  SetExclusive(fd, false);
  ::close(fd);  // also drops the advisory lock
}

}  // namespace dtu
