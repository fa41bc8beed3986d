#pragma once
// The checks of an input file before a command starts: it is named with the
// system's reason when it cannot be used.
#include <string>

namespace dtu::cli {

// Empty when `path` is a regular file that can be read, else why not.
std::string UnreadableFile(const std::string& path);

// Whether `path` is a file that holds no bytes.
bool IsEmptyFile(const std::string& path);

// Whether nothing is at a port's path (what opens it: /dev/ttyUSB9, COM9),
// after it could not be opened: a port that does not exist.
bool IsMissingPort(const std::string& path);

}  // namespace dtu::cli
