/*
 * Path helpers for POSIX, where '/' is the only separator a path uses.
 */
#include "support/FilePath.h"

namespace dtu {

std::string AsFolder(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::size_t LastSeparator(std::string_view path) { return path.rfind('/'); }

}  // namespace dtu
