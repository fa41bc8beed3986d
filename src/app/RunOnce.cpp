/*
 * Creates or joins a 4-byte POSIX shared-memory block. O_CREAT|O_EXCL lets only one process create
 * the name, and created_ records that this one did, so only it unlinks. Every failure path closes
 * the descriptor and leaves value_ null.
 */
#include "app/RunOnce.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dtu {
namespace {

constexpr size_t kBlockSize = sizeof(std::uint32_t);

}  // namespace

std::string PosixShmName(std::string_view name) {
  std::string shm = "/";
  // "a/b" becomes "/a_b".
  for (char c : name) shm += (c == '/') ? '_' : c;
  return shm;
}

TRunOnce::TRunOnce(std::string_view name) : shmName_(PosixShmName(name)) {
  fd_ = shm_open(shmName_.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  if (fd_ >= 0) {
    created_ = true;
    // Sizing failed, so the name is removed and no other process finds an empty block.
    if (ftruncate(fd_, kBlockSize) != 0) {
      close(fd_);
      fd_ = -1;
      shm_unlink(shmName_.c_str());
      created_ = false;
      return;
    }
  } else if (errno == EEXIST) {
    fd_ = shm_open(shmName_.c_str(), O_RDWR, 0);
    if (fd_ < 0) return;
    // A block still being set up by its creator is too small to map safely.
    struct stat st {};
    // A block under 4 bytes has not been sized by its creator yet; no retry is made.
    if (fstat(fd_, &st) != 0 || st.st_size < static_cast<off_t>(kBlockSize)) {
      close(fd_);
      fd_ = -1;
      return;
    }
  } else {
    return;
  }

  void* mapped = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) {
    close(fd_);
    fd_ = -1;
    if (created_) shm_unlink(shmName_.c_str());
    created_ = false;
    return;
  }
  value_ = static_cast<volatile std::uint32_t*>(mapped);
  if (created_) *value_ = 0;
}

TRunOnce::~TRunOnce() {
  if (value_ != nullptr) munmap(const_cast<std::uint32_t*>(value_), kBlockSize);
  if (fd_ >= 0) close(fd_);
  if (created_) shm_unlink(shmName_.c_str());
}

}  // namespace dtu
