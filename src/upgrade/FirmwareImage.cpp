/*
 * Serves firmware bytes either from a file opened through the regular-file reader or from a shared
 * string held in memory. When bytes_ is set it takes over Stamp, Rewind and ReadPiece, and at_
 * marks the read position within it; otherwise each call goes to the file.
 */
#include "upgrade/FirmwareImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dtu {

TFirmwareImage::~TFirmwareImage() { Close(); }

bool TFirmwareImage::Open(const std::string& path, std::string& error) {
  Close();
  // The reader never waits in its open, so a pipe chosen by mistake cannot
  // hang the window.
  if (const TFileFailure failure = file_.Open(path)) {
    // A folder is one more thing without a fixed size.
    error = failure.error == EISDIR ? "not a regular file" : failure.reason;
    return false;
  }
  return true;
}

void TFirmwareImage::OpenBytes(std::shared_ptr<const std::string> bytes) {
  Close();
  // A null pointer is replaced by an empty string, so the memory mode stays selected and a read
  // simply returns 0.
  bytes_ = bytes != nullptr ? std::move(bytes) : std::make_shared<const std::string>();
  at_ = 0;
}

void TFirmwareImage::Close() {
  file_.Close();
  bytes_.reset();
  at_ = 0;
}

std::int64_t TFirmwareImage::Size() const { return Stamp().Size; }

TImageStamp TFirmwareImage::Stamp() const {
  // Bytes held in memory have no modification time, so the stamp carries only their size and zeros
  // for the time.
  if (bytes_ != nullptr) return {static_cast<std::int64_t>(bytes_->size()), 0, 0};
  TImageStamp stamp;
  // If Stat fails, for example because no file is open, the result is a default-constructed stamp.
  if (!file_.Stat(stamp.Size, stamp.ModifiedSec, stamp.ModifiedNsec)) return {};
  return stamp;
}

bool TFirmwareImage::Rewind() {
  if (bytes_ != nullptr) {
    at_ = 0;
    return true;
  }
  return file_.Rewind();
}

std::ptrdiff_t TFirmwareImage::ReadPiece(std::uint8_t* buffer, std::size_t capacity, std::string& error) {
  if (bytes_ != nullptr) {
    // at_ never passes the size, so at the end n is 0, which signals end of data.
    const std::size_t n = std::min(capacity, bytes_->size() - at_);
    std::memcpy(buffer, bytes_->data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  if (!file_.IsOpen()) {
    error = "no file open";
    return -1;
  }
  TFileFailure failure;
  const std::ptrdiff_t got = file_.Read(reinterpret_cast<char*>(buffer), capacity, failure);
  if (got < 0) error = failure.reason;
  return got;
}

}  // namespace dtu
