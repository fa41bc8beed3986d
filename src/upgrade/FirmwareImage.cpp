#include "upgrade/FirmwareImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dtu {

TFirmwareImage::~TFirmwareImage() { Close(); }

bool TFirmwareImage::Open(const std::string& path, std::string& error) {
  Close();
  // Non-blocking so that a pipe chosen by mistake cannot hang the window in open().
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  return true;
}

void TFirmwareImage::OpenBytes(std::shared_ptr<const std::string> bytes) {
  Close();
  bytes_ = bytes != nullptr ? std::move(bytes) : std::make_shared<const std::string>();
  at_ = 0;
}

void TFirmwareImage::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  bytes_.reset();
  at_ = 0;
}

std::int64_t TFirmwareImage::Size() const {
  if (bytes_ != nullptr) return static_cast<std::int64_t>(bytes_->size());
  if (fd_ < 0) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

TImageStamp TFirmwareImage::Stamp() const {
  if (bytes_ != nullptr) return {static_cast<std::int64_t>(bytes_->size()), 0, 0};
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
  return {static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

bool TFirmwareImage::Rewind() {
  if (bytes_ != nullptr) {
    at_ = 0;
    return true;
  }
  return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

std::ptrdiff_t TFirmwareImage::ReadPiece(std::uint8_t* buffer, std::size_t capacity, std::string& error) {
  if (bytes_ != nullptr) {
    const std::size_t n = std::min(capacity, bytes_->size() - at_);
    std::memcpy(buffer, bytes_->data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  if (fd_ < 0) {
    error = "no file open";
    return -1;
  }
  std::size_t got = 0;
  while (got < capacity) {
    const ssize_t n = ::read(fd_, buffer + got, capacity - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return -1;
    }
    if (n == 0) break;  // end of file
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

}  // namespace dtu
