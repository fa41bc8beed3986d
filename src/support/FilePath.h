#pragma once
// File names as the core holds them: UTF-8 text in a std::string, with the
// system's own separator between folder and name ('/'; on Windows '\' or '/').
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace dtu {

// The name for std::filesystem, and back. On Windows a plain std::string
// would be read in the ANSI code page instead of UTF-8.
std::filesystem::path PathOf(std::string_view utf8);
std::string TextOf(const std::filesystem::path& path);

// `folder` with a separator at its end (kept when it has one already).
std::string AsFolder(std::string folder);

// Where the last separator of `path` stands; npos when it has none.
std::size_t LastSeparator(std::string_view path);

}  // namespace dtu
