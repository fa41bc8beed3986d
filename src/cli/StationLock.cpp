#include "cli/StationLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dtu::cli {
namespace {

// The process number written in the lock file, or empty.
std::string HolderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  std::string pid(text, static_cast<std::size_t>(n));
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return {};
  return pid;
}

}  // namespace

TStationLock::~TStationLock() {
  if (fd_ < 0) return;
  // Emptied first: a reader that comes between sees no stale number.
  (void)::ftruncate(fd_, 0);
  ::close(fd_);
}

std::string TStationLock::DefaultLockFolder() {
  if (::access("/run/lock", W_OK | X_OK) == 0) return "/run/lock";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

std::string TStationLock::Take(const std::string& folder, const std::string& lockDir) {
  const std::string dir = lockDir.empty() ? DefaultLockFolder() : lockDir;
  std::string name = "dtuctl-station";
  if (!folder.empty()) {
    // The folder itself, however it is named (links, "..", a trailing '/').
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return "cannot watch " + folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "cannot watch " + folder + ": " + std::strerror(ENOTDIR);
    name += "-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
  }
  path_ = dir + "/" + name + ".lock";
  // O_NONBLOCK and O_NOFOLLOW: a FIFO or link put there by someone else
  // neither keeps the station waiting nor redirects it.
  const int flags = O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
  bool writable = true;
  int fd;
  while ((fd = ::open(path_.c_str(), O_RDWR | flags, 0644)) < 0 && errno == EINTR) {
  }
  // Another user's lock file: it can still be locked and read.
  if (fd < 0 && errno == EACCES) {
    writable = false;
    while ((fd = ::open(path_.c_str(), O_RDONLY | flags, 0644)) < 0 && errno == EINTR) {
    }
  }
  if (fd < 0) return "cannot use the lock file " + path_ + ": " + std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "cannot use the lock file " + path_ + ": not a regular file";
  }
  int locked;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    const int error = errno;
    const std::string holder = error == EWOULDBLOCK ? HolderOf(fd) : std::string();
    ::close(fd);
    if (error != EWOULDBLOCK) return "cannot lock " + path_ + ": " + std::strerror(error);
    return "another station" + (holder.empty() ? std::string() : " (process " + holder + ")") + " watches " +
           (folder.empty() ? std::string("the serial devices") : folder) + " already (lock " + path_ + ")";
  }
  fd_ = fd;
  if (writable) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) (void)::pwrite(fd_, pid.data(), pid.size(), 0);
  }
  return {};
}

}  // namespace dtu::cli
