#pragma once
// JSON output of dtuctl: string quoting for UTF-8 text.
#include <string>
#include <string_view>

namespace dtu::cli {

// `utf8` as a JSON string literal with its quotes; control characters and
// bytes that are not UTF-8 are escaped, so the result is always valid JSON.
std::string JsonString(std::string_view utf8);

}  // namespace dtu::cli
