#include "cli/RecordLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/RegularFile.h"

namespace dtu::cli {
namespace {

constexpr const char* kNotRegular = "not a regular file";

// The file a symbolic link names, when the link and that file are the
// user's own: one planted by another user must not redirect the records.
// Empty `why` and the path itself for anything but a link.
std::string Target(const std::string& path, std::string& why) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  const uid_t uid = ::geteuid();
  if (link.st_uid != uid) {
    why = "a symbolic link that another user owns";
    return {};
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    why = std::strerror(errno);
    return {};
  }
  std::string target = real;
  std::free(real);
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return {};
  }
  if (st.st_uid != uid) {
    why = "a symbolic link to a file that another user owns";
    return {};
  }
  return target;
}

// True when the last byte of the regular file `fd` (open for reading) is no
// line feed.
bool LastLineOpen(int fd, off_t size) {
  if (size <= 0) return false;
  char last = '\n';
  ssize_t n;
  while ((n = ::pread(fd, &last, 1, size - 1)) < 0 && errno == EINTR) {
  }
  return n == 1 && last != '\n';
}

}  // namespace

TRecordLog::~TRecordLog() {
  if (owned_ && file_ >= 0) ::close(static_cast<int>(file_));
}

std::string TRecordLog::Open(const std::string& path) {
  if (path.empty()) {
    file_ = STDOUT_FILENO;
    name_ = "standard output";
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0) return std::strerror(errno);
    regular_ = S_ISREG(info.st_mode);
    return {};
  }
  name_ = path;
  std::string why;
  const std::string target = Target(path, why);
  if (!why.empty()) return why;
  file_path_ = target;
  struct stat before {};
  if (::stat(target.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
    return S_ISDIR(before.st_mode) ? "is a folder" : kNotRegular;
  // O_NONBLOCK: a FIFO put there since would keep open() waiting for a
  // reader, deaf to Ctrl+C. O_NOFOLLOW: the link was checked above; one put
  // in place of the file since is not followed. Read too, for the last byte.
  const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
  bool readable = true;
  int fd;
  while ((fd = ::open(target.c_str(), O_RDWR | flags, 0644)) < 0 && errno == EINTR) {
  }
  if (fd < 0 && errno == EACCES) {
    readable = false;
    while ((fd = ::open(target.c_str(), O_WRONLY | flags, 0644)) < 0 && errno == EINTR) {
    }
  }
  if (fd < 0) {
    if (errno == ENXIO) return kNotRegular;  // a FIFO without a reader
    if (errno == ELOOP) return "a symbolic link appeared in place of the file";
    return std::strerror(errno);
  }
  file_ = fd;
  owned_ = true;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (!S_ISREG(info.st_mode)) return kNotRegular;
  regular_ = true;
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  readable_ = readable;
  if (readable) {
    // Not in the middle of another station's record.
    LockCurrent();
    Unlock();
  }
  return {};
}

void TRecordLog::LockCurrent() {
  // A file replaced again while this one was being taken is taken next time.
  for (int tries = 0;; ++tries) {
    const int fd = static_cast<int>(file_);
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat mine {}, named {};
    if (::fstat(fd, &mine) == 0 && readable_) cutShort_ = LastLineOpen(fd, mine.st_size);
    std::string why;
    const std::string target = Target(name_, why);
    // Not to be taken: records still go where they went. A file removed
    // without another in its place is made anew: records written to a
    // removed file would be lost with it.
    if (!owned_ || tries == 2 || !why.empty()) return;
    const bool gone = ::stat(target.c_str(), &named) != 0;
    if (gone ? errno != ENOENT
             : !S_ISREG(named.st_mode) || (named.st_dev == mine.st_dev && named.st_ino == mine.st_ino))
      return;
    int next;
    while ((next = ::open(target.c_str(), (readable_ ? O_RDWR : O_WRONLY) | O_APPEND | O_CLOEXEC | O_NONBLOCK |
                                              O_NOFOLLOW | O_NOCTTY | O_CREAT,
                          0644)) < 0 &&
           errno == EINTR) {
    }
    struct stat taken {};
    if (next < 0 || ::fstat(next, &taken) != 0 || !S_ISREG(taken.st_mode)) {
      if (next >= 0) ::close(next);
      return;
    }
    (void)::fcntl(next, F_SETFL, ::fcntl(next, F_GETFL) & ~O_NONBLOCK);
    Unlock();
    ::close(fd);
    file_ = next;
    ++replacements_;
  }
}

void TRecordLog::Unlock() { (void)::flock(static_cast<int>(file_), LOCK_UN); }

void TRecordLog::WhileLocked(const std::function<void()>& step) {
  if (!regular_ || !owned_) return step();
  LockCurrent();
  step();
  Unlock();
}

std::string TRecordLog::ReadFrom(std::uint64_t offset, std::string& bytes) const {
  bytes.clear();
  if (!regular_ || !readable_) return "not open for reading";
  const int fd = static_cast<int>(file_);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset + bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) return {};
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string TRecordLog::Append(const std::string& line) {
  if (file_ < 0) return "not open";
  if (!regular_) return WriteAll(static_cast<int>(file_), line) ? std::string() : std::strerror(errno);

  // Stations on other folders may share this log: the length before, the
  // write and a cut back are one step among them.
  LockCurrent();
  const int fd = static_cast<int>(file_);
  const std::string bytes = cutShort_ ? "\n" + line : line;
  std::string why;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = std::strerror(errno);
  } else if (!WriteAll(fd, bytes) || ::fdatasync(fd) != 0) {
    why = std::strerror(errno);
    // What part of the line reached the file goes again: the next run
    // would otherwise find a record cut short.
    if (::ftruncate(fd, info.st_size) != 0)
      why += std::string("; the part written could not be removed: ") + std::strerror(errno);
    else
      (void)::fdatasync(fd);
  } else {
    cutShort_ = false;
  }
  Unlock();
  return why;
}

}  // namespace dtu::cli
