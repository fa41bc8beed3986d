#pragma once
// Whole-file reads and replacements for the tool's own files (Cfg.ini,
// lang.txt): a reader never blocks on a FIFO or a device, and a writer
// leaves either the old file or the whole new one, never a part.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dtu {

// What went wrong: the errno of the failed step and the system's words for
// it (or a description where no errno fits). Empty when all went well.
struct TFileFailure {
  int error = 0;
  std::string reason;
  explicit operator bool() const { return error != 0; }
};

TFileFailure FailureOf(int error);

// Writes all of `bytes` to the C runtime's descriptor `fd`, going on after
// interruptions. False with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// A regular file open for reading, piece by piece from its start. Opening
// anything else is refused (EISDIR for a folder, EINVAL "not a regular file"
// for a FIFO, socket or device) without waiting for it.
class TRegularFileReader {
 public:
  TRegularFileReader() = default;
  ~TRegularFileReader();
  TRegularFileReader(const TRegularFileReader&) = delete;
  TRegularFileReader& operator=(const TRegularFileReader&) = delete;

  TFileFailure Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != kClosed; }

  // The size and modification time now (seconds and nanoseconds since
  // 1970). False when closed or they cannot be read.
  bool Stat(std::int64_t& size, std::int64_t& modifiedSec, std::int64_t& modifiedNsec) const;
  // Back to the first byte. False when closed or the seek fails.
  bool Rewind();
  // Reads up to `capacity` bytes, fewer only at the end of the file: the
  // count, 0 at the end, -1 on a read error with `failure` telling why.
  std::ptrdiff_t Read(char* buffer, std::size_t capacity, TFileFailure& failure);

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // the system's descriptor or handle
};

// Reads the whole file (a regular file only, as TRegularFileReader opens it).
TFileFailure ReadRegularFile(const std::string& path, std::string& bytes);
// The same, handing the bytes over piece by piece as they are read.
TFileFailure ReadRegularFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& piece);

// Writes `bytes` to a new temporary file in the same folder, flushes it to
// disk, gives it `mode` (or 0666 less the umask when none; the system's
// permission bits, where it has them) and renames it over `path` (a
// symbolic link is replaced, not followed). A `path` that is anything but a
// regular file or a link is refused (EINVAL). On failure the temporary file
// is removed and `path` is as it was.
TFileFailure ReplaceFile(const std::string& path, std::string_view bytes, std::optional<std::uint32_t> mode);

}  // namespace dtu
