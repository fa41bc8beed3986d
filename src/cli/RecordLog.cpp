/*
 * Opens the station's record log, either a file for appending or standard output, and writes
 * record lines to it. Each line is flushed to disk when the target is a regular file.
 */
#include "cli/RecordLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dtu::cli {

TRecordLog::~TRecordLog() {
  // Standard output is never owned, so only a descriptor opened here is closed.
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::string TRecordLog::Open(const std::string& path) {
  if (path.empty()) {
    fd_ = STDOUT_FILENO;
    name_ = "standard output";
  } else {
    // O_APPEND puts each write at the current end even when others append too; mode 0644 applies
    // only when the file is created.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return std::strerror(errno);
    owned_ = true;
    name_ = path;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::strerror(errno);
  // A folder is refused only after open succeeds; regular_ later decides whether Append syncs.
  if (S_ISDIR(info.st_mode)) return "is a folder";
  regular_ = S_ISREG(info.st_mode);
  return {};
}

std::string TRecordLog::Append(const std::string& line) {
  if (fd_ < 0) return "not open";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    // An interrupted write is retried; a zero return is reported so the loop cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? std::strerror(errno) : "nothing written";
    done += static_cast<std::size_t>(n);
  }
  // Pipes and terminals are only written, since only regular files are synced.
  if (regular_ && ::fdatasync(fd_) != 0) return std::strerror(errno);
  return {};
}

}  // namespace dtu::cli
