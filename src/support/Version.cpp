#include "support/Version.h"

#include <charconv>

#include "BuildVersion.h"
#include "support/TextHelpers.h"

namespace dtu {
namespace {

// A project version given with fewer than four parts leaves the later macros
// empty; "+ 0" turns an empty one into 0.
constexpr unsigned long long kVersionParts[] = {
    (DTUCONF_VERSION_MAJOR + 0ULL),
    (DTUCONF_VERSION_MINOR + 0ULL),
    (DTUCONF_VERSION_PATCH + 0ULL),
    (DTUCONF_VERSION_TWEAK + 0ULL),
};

// Sums of 10^15 and more are out of range for a module version.
constexpr long double kVersionLimit = 1e15L;

bool IsQuote(char c) { return c == '\'' || c == '"'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Calls `take(item)` for every non-empty item of a space-free version text, in
// order, until `take` returns false. "." and line breaks end an item; V, v and
// line breaks are skipped where an item begins; inside a quoted stretch only
// the same quote ends the stretch, and the quotes stay in the item.
template <typename Take>
void ForEachVersionItem(std::string_view text, Take take) {
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == 'V' || text[pos] == 'v' || IsLineBreak(text[pos]))) ++pos;
    const size_t start = pos;
    char quote = 0;
    while (pos < text.size()) {
      const char c = text[pos];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (IsQuote(c)) {
        quote = c;
      } else if (c == '.' || IsLineBreak(c)) {
        break;
      }
      ++pos;
    }
    if (pos > start && !take(text.substr(start, pos - start))) return;
    ++pos;  // the separator
  }
}

// A signed 64-bit decimal number filling the whole item (an optional leading
// "+" allowed), or false.
bool ParseInt64(std::string_view item, std::int64_t& value) {
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  if (item.empty() || item.front() == '+') return false;
  const char* end = item.data() + item.size();
  const auto [ptr, ec] = std::from_chars(item.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string FileVersionText() {
  std::string text;
  for (unsigned long long part : kVersionParts) {
    if (!text.empty()) text += '.';
    text += std::to_string(part);
  }
  return text;
}

std::int64_t VersionNumber(std::string_view text) {
  const std::string spaceless = RemoveSpaces(text);
  // Item i of n weighs 100^(n-1-i): fold as sum * 100 + item. Every item is
  // non-negative, so once the sum reaches the limit it stays there and the
  // result is -1 whatever follows; stopping then keeps the sum finite however
  // many items there are. Below the limit every step is exact in long double.
  long double sum = 0;
  bool valid = true;
  ForEachVersionItem(spaceless, [&](std::string_view item) {
    std::int64_t value = 0;
    if (!ParseInt64(item, value) || value < 0) {
      valid = false;
      return false;
    }
    sum = sum * 100 + static_cast<long double>(value);
    if (sum >= kVersionLimit) {
      valid = false;
      return false;
    }
    return true;
  });
  return valid ? static_cast<std::int64_t>(sum) : -1;
}

std::string VersionBanner(std::string_view program) {
  return std::string(program) + " " + FileVersionText() +
         "\nCopyright 2026 the dtuconf developers.\n"
         "Licensed under the Apache License, Version 2.0 (SPDX: Apache-2.0).\n";
}

}  // namespace dtu
