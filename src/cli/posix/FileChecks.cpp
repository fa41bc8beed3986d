/*
 * Stat-based checks on paths: why a file cannot be read (empty when it can), whether it exists and
 * is empty, and whether a port path is missing.
 */
#include "cli/FileChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dtu::cli {

std::string UnreadableFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

bool IsEmptyFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_size == 0;
}

bool IsMissingPort(const std::string& path) {
  struct stat info {};
  // Only a path that does not exist counts; other stat failures such as denied access do not.
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace dtu::cli
