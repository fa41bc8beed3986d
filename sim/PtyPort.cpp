/*
 * Wraps the master side of a pseudo-terminal. Create opens and unlocks it, sets raw mode at 115200
 * baud and learns the slave's path, which MakeLink can expose under another name. PeerPresent
 * polls the master for a hang-up, and EnsureNoEcho clears echo flags a peer left set.
 */
#include "PtyPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dtu::sim {
namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void MakeRaw(termios& t) {
  // The speeds are read first and written back after cfmakeraw, so only flags and framing change.
  speed_t in = cfgetispeed(&t);
  speed_t out = cfgetospeed(&t);
  cfmakeraw(&t);
  cfsetispeed(&t, in);
  cfsetospeed(&t, out);
}

}  // namespace

PtyPort::~PtyPort() {
  RemoveLink();
  if (master_ >= 0) close(master_);
}

bool PtyPort::Create(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) {
    error = SystemError("posix_openpt");
    return false;
  }
  // If any later step fails, master_ stays open and the destructor closes it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = SystemError("grantpt/unlockpt");
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = SystemError("ptsname_r");
    return false;
  }
  slavePath_ = name;

  // Raw mode from the start (termios set on the master apply to the slave),
  // then open and close the slave once: from then on the master reports a
  // hang-up exactly while no peer holds the slave.
  termios t{};
  if (tcgetattr(master_, &t) == 0) {
    MakeRaw(t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    tcsetattr(master_, TCSANOW, &t);
  }
  int slave = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    error = SystemError("open " + slavePath_);
    return false;
  }
  close(slave);
  return true;
}

bool PtyPort::MakeLink(const std::string& path, std::string& error) {
  struct stat st {};
  // lstat examines the path itself, not a link's target, so a link to a missing file is still
  // found and replaced.
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = path + " exists and is not a symbolic link";
      return false;
    }
    unlink(path.c_str());  // a link left behind by an earlier run
  }
  if (symlink(slavePath_.c_str(), path.c_str()) != 0) {
    error = SystemError("symlink " + path);
    return false;
  }
  linkPath_ = path;
  return true;
}

void PtyPort::RemoveLink() {
  if (linkPath_.empty()) return;
  char target[256];
  // readlink writes no terminating zero, so only n bytes are compared. A link that now points
  // elsewhere is kept, and clearing linkPath_ makes a second call do nothing.
  ssize_t n = readlink(linkPath_.c_str(), target, sizeof target - 1);
  if (n >= 0 && std::string_view(target, static_cast<size_t>(n)) == slavePath_) unlink(linkPath_.c_str());
  linkPath_.clear();
}

bool PtyPort::PeerPresent() const {
  pollfd p{master_, POLLIN, 0};
  // A zero timeout answers at once; POLLHUP is reported even though only POLLIN was asked for.
  if (poll(&p, 1, 0) < 0) return false;
  return (p.revents & POLLHUP) == 0;
}

void PtyPort::EnsureNoEcho() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) return;
  constexpr tcflag_t kEcho = ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE;
  if ((t.c_lflag & kEcho) == 0) return;
  t.c_lflag &= ~kEcho;
  tcsetattr(master_, TCSANOW, &t);
}

}  // namespace dtu::sim
