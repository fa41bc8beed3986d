#pragma once
// Whole-file reads and replacements for the tool's own files (Cfg.ini,
// lang.txt): a reader never blocks on a FIFO or a device, and a writer
// leaves either the old file or the whole new one, never a part.
#include <sys/types.h>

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

// Writes all of `bytes` to `fd`, going on after interruptions. False with
// errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Reads the whole file. Anything but a regular file is refused (EISDIR for
// a folder, EINVAL for a FIFO, socket or device) without waiting for it.
TFileFailure ReadRegularFile(const std::string& path, std::string& bytes);
// The same, handing the bytes over piece by piece as they are read.
TFileFailure ReadRegularFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& piece);

// Writes `bytes` to a new temporary file in the same folder, flushes it to
// disk, gives it `mode` (or 0666 less the umask when none) and renames it
// over `path` (a symbolic link is replaced, not followed). A `path` that is
// anything but a regular file or a link is refused (EINVAL). On failure the
// temporary file is removed and `path` is as it was.
TFileFailure ReplaceFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode);

}  // namespace dtu
