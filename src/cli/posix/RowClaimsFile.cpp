#include "cli/RowClaimsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/RegularFile.h"

namespace dtu::cli {
namespace {

// Slots lie far past any content; a lock there keeps no reader out.
constexpr off_t kFirstSlot = off_t{1} << 40;
constexpr int kSlots = 4096;

// Open file description locks: two stations in one process exclude each
// other too, and closing another descriptor of the file drops nothing.
bool SlotLock(int fd, int slot, int command, struct flock& lock) {
  lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kFirstSlot + slot;
  lock.l_len = 1;
  int result;
  while ((result = ::fcntl(fd, command, &lock)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

}  // namespace

TRowClaimsFile::~TRowClaimsFile() {
  if (file_ >= 0) ::close(static_cast<int>(file_));
}

std::string TRowClaimsFile::Open(const std::string& path) {
  path_ = path;
  int fd;
  while ((fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0644)) < 0 &&
         errno == EINTR) {
  }
  if (fd < 0) return errno == ELOOP ? "a symbolic link" : std::strerror(errno);
  file_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct flock lock {};
  for (int slot = 0; slot < kSlots; ++slot) {
    if (SlotLock(fd, slot, F_OFD_SETLK, lock)) {
      slot_ = slot;
      return {};
    }
    if (errno != EAGAIN && errno != EACCES) return std::strerror(errno);
  }
  return "all its " + std::to_string(kSlots) + " stations' places are taken";
}

bool TRowClaimsFile::SlotHeld(int slot) const {
  if (slot == slot_ || slot < 0 || slot >= kSlots) return false;
  struct flock lock {};
  // A lock that cannot be asked after is taken as held: a claim is never dropped on a guess.
  if (!SlotLock(static_cast<int>(file_), slot, F_OFD_GETLK, lock)) return true;
  return lock.l_type != F_UNLCK;
}

std::string TRowClaimsFile::Read(std::string& text) const {
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::pread(static_cast<int>(file_), buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string TRowClaimsFile::Write(const std::string& text) {
  const int fd = static_cast<int>(file_);
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, text)) return std::strerror(errno);
  return {};
}

}  // namespace dtu::cli
