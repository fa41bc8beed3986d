#pragma once
// The selected firmware image, open for reading: a file read one piece at a
// time and never held whole in memory, or bytes already in memory (a station
// reads its image once and flashes many modules from it).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "support/RegularFile.h"

namespace dtu {

// Size and modification time: what tells that the file was changed.
struct TImageStamp {
  std::int64_t Size = -1;
  std::int64_t ModifiedSec = 0;
  std::int64_t ModifiedNsec = 0;
  bool operator==(const TImageStamp&) const = default;
};

class TFirmwareImage {
 public:
  TFirmwareImage() = default;
  ~TFirmwareImage();
  TFirmwareImage(const TFirmwareImage&) = delete;
  TFirmwareImage& operator=(const TFirmwareImage&) = delete;

  // Opens a regular file for reading; anything else (folder, device, pipe) is
  // refused, as it has no fixed size. On failure `error` tells why (English,
  // with the system's reason) and the image stays closed.
  bool Open(const std::string& path, std::string& error);
  // The image is these bytes; they do not change while it is open.
  void OpenBytes(std::shared_ptr<const std::string> bytes);
  void Close();
  bool IsOpen() const { return file_.IsOpen() || bytes_ != nullptr; }

  // Size in bytes now; -1 when closed or the size cannot be read.
  std::int64_t Size() const;
  // The file's stamp now; Size -1 when closed or it cannot be read.
  TImageStamp Stamp() const;
  // Back to the first byte. False when closed or the seek fails.
  bool Rewind();
  // Reads up to `capacity` bytes (fewer only at the end of the file). Returns
  // the count, 0 at the end, -1 on a read error with `error` telling why.
  std::ptrdiff_t ReadPiece(std::uint8_t* buffer, std::size_t capacity, std::string& error);

 private:
  TRegularFileReader file_;
  std::shared_ptr<const std::string> bytes_;
  std::size_t at_ = 0;  // the next byte of bytes_ to read
};

}  // namespace dtu
