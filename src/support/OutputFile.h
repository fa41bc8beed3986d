#pragma once
// Writing a whole output file the way a user who names it means it.
//
// An existing regular file (also one reached through symbolic links) is
// replaced in one atomic step: the bytes go to a temporary file beside the
// final target, which then takes its place with the old file's mode, so a
// failure never leaves it half-written. Any other existing target (a device,
// a FIFO, a terminal) is written into as a shell redirection would, and a
// link to one of the program's own descriptors (/dev/stdout, /dev/fd/1)
// writes through that descriptor, after what the program wrote there so far.
// A missing file is created, through a dangling link at the link's target.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dtu {

struct TOutputFileResult {
  bool ok = true;
  int error = 0;  // errno of the step that failed
};

// Never waits for a FIFO without a reader: that is ENXIO. `newMode`: the
// mode of a file that is created (an existing one keeps its own); none gives
// 0666 less the umask. A system without permission bits creates the file
// with the access its folder passes on.
TOutputFileResult WriteOutputFile(const std::string& path, std::string_view bytes,
                                  std::optional<std::uint32_t> newMode = std::nullopt);

}  // namespace dtu
