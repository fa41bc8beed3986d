/*
 * Low-level POSIX file I/O for regular files. WriteAll pushes a whole buffer through a descriptor.
 * TRegularFileReader opens only regular files and reads them in full buffers. ReplaceFile swaps a
 * file's content in one step: it writes a hidden temporary file beside the target, flushes it to
 * disk and renames it over the target. The reader holds one descriptor in handle_, and kClosed
 * marks that none is open.
 */
#include "support/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace dtu {
namespace {

// Makes a rename in `dir` durable; a failure here cannot undo it, so it is ignored.
void SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

// write may take fewer bytes than offered, so the loop sends the rest. On failure it returns false
// and leaves the failing write's errno for the caller to read.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

TRegularFileReader::~TRegularFileReader() { Close(); }

TFileFailure TRegularFileReader::Open(const std::string& path) {
  // Any earlier file is closed first, so one reader can be reopened. After a failure handle_ stays
  // closed.
  Close();
  int fd;
  // Without O_NONBLOCK the open of a FIFO waits for a writer.
  while ((fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd < 0) return FailureOf(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return FailureOf(error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return FailureOf(EISDIR);
    return {EINVAL, "not a regular file"};
  }
  // Clearing O_NONBLOCK makes later reads wait normally. If fcntl fails, Read still retries on
  // EAGAIN.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle_ = fd;
  return {};
}

void TRegularFileReader::Close() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

// Returns false when no file is open or fstat fails, and the outputs are then left unchanged.
bool TRegularFileReader::Stat(std::int64_t& size, std::int64_t& modifiedSec, std::int64_t& modifiedNsec) const {
  struct stat st {};
  if (handle_ == kClosed || ::fstat(static_cast<int>(handle_), &st) != 0) return false;
  size = static_cast<std::int64_t>(st.st_size);
  modifiedSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  modifiedNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return true;
}

bool TRegularFileReader::Rewind() { return handle_ != kClosed && ::lseek(static_cast<int>(handle_), 0, SEEK_SET) == 0; }

std::ptrdiff_t TRegularFileReader::Read(char* buffer, std::size_t capacity, TFileFailure& failure) {
  if (handle_ == kClosed) {
    failure = FailureOf(EBADF);
    return -1;
  }
  std::size_t got = 0;
  // A short count therefore means end of file. For a 5000-byte file read with capacity 4096, the
  // calls give 4096, then 904, then 0.
  while (got < capacity) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer + got, capacity - got);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      failure = FailureOf(errno);
      return -1;
    }
    if (n == 0) break;  // end of file
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

TFileFailure ReplaceFile(const std::string& path, std::string_view bytes, std::optional<std::uint32_t> mode) {
  // Never a device, FIFO or folder: the rename would put a file in its place.
  struct stat st {};
  // A symbolic link passes this check. The rename then replaces the link itself, not the file it
  // points to.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    return {EINVAL, "not a regular file"};
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // For example, "/a/b.txt" in process 42 gives "/a/.b.txt.42-1.tmp". The pid and the counter
    // keep names apart. O_EXCL retries on EEXIST only, up to 100 times.
    temp = dir + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? static_cast<mode_t>(*mode) : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return FailureOf(errno);

  int error = 0;
  // fsync runs before the rename, so the new bytes are on disk before the name leads to them.
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  // The umask does not narrow a mode that was asked for.
  if (error == 0 && mode && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  // On any failure the temporary file is removed and the target keeps its old content.
  if (error != 0) {
    ::unlink(temp.c_str());
    return FailureOf(error);
  }
  SyncFolder(dir);
  return {};
}

}  // namespace dtu
