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
  if (file_ < 0) return;
  // Removed while still held: a station that opened it meanwhile finds it
  // gone once it holds it, and makes a new one. A file there that is not
  // this one is another station's.
  if (Lost().empty()) (void)::unlink(path_.c_str());
  ::close(static_cast<int>(file_));
}

std::string TStationLock::Lost() const {
  if (file_ < 0) return {};
  struct stat held {}, now {};
  if (::fstat(static_cast<int>(file_), &held) != 0 || ::lstat(path_.c_str(), &now) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "the lock file " + path_ + " was removed";
    return "the lock file " + path_ + " cannot be checked: " + std::strerror(errno);
  }
  if (now.st_dev != held.st_dev || now.st_ino != held.st_ino) return "the lock file " + path_ + " was replaced";
  return {};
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
  // A holder that ends removes the file: the one locked must still be there.
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool current = false;
    if (std::string why = TakeFile(folder, current); !why.empty() || current) return why;
  }
  return "cannot lock " + path_ + ": it is removed again and again";
}

// One try: empty with `current` set when this station holds the file now at
// the path; empty with `current` unset when it held one already removed.
std::string TStationLock::TakeFile(const std::string& folder, bool& current) {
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
  struct stat now {};
  if (::stat(path_.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    ::close(fd);
    return {};
  }
  current = true;
  file_ = fd;
  // The number is only for a second station's message: without it the lock holds all the same.
  if (writable && ::ftruncate(fd, 0) == 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(fd, pid.data(), pid.size(), 0) < 0) return {};
  }
  return {};
}

}  // namespace dtu::cli
