/*
 * Converts UTF-8 text to std::filesystem paths and back by copying bytes through std::u8string.
 */
#include "support/FilePath.h"

namespace dtu {

std::filesystem::path PathOf(std::string_view utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace dtu
