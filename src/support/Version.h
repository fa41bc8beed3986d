#pragma once
// The program's own version and module version numbers.
#include <cstdint>
#include <string>
#include <string_view>

namespace dtu {

// The program's four-part version, e.g. "1.0.3.95", from the build's project version.
std::string FileVersionText();

// What `--version` prints for the named program: its name and version, then
// the licence, each on a line of its own.
std::string VersionBanner(std::string_view program);

// A module version text as a comparable number (parts weighted by 100), or -1.
std::int64_t VersionNumber(std::string_view text);

}  // namespace dtu
