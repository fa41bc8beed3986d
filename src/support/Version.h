#pragma once
// The program's own version and module version numbers.
#include <cstdint>
#include <string>
#include <string_view>

namespace dtu {

// The program's four-part version, e.g. "1.0.3.95", from the build's project version.
std::string FileVersionText();

// A module version text as a comparable number (parts weighted by 100), or -1.
std::int64_t VersionNumber(std::string_view text);

}  // namespace dtu
