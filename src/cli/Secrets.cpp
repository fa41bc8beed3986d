/*
 * Copies `text` character by character. Wherever kHiddenKey begins, in any case and followed by
 * '=' or ':', it copies the name and separator, puts "***" in place of the rest of that line, and
 * resumes at the line end. An empty value stays empty: "CMDPW=\r\n" is unchanged.
 */
#include "cli/Secrets.h"

#include "cli/Verification.h"

namespace dtu::cli {
namespace {

// The text's a–z are folded to upper case before comparing. This is false when too few characters
// remain.
bool SameName(std::string_view text, std::size_t at) {
  if (text.size() < at + kHiddenKey.size()) return false;
  for (std::size_t i = 0; i < kHiddenKey.size(); ++i) {
    char c = text[at + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kHiddenKey[i]) return false;
  }
  return true;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t separator = at + kHiddenKey.size();
    if (SameName(text, at) && separator < text.size() && (text[separator] == '=' || text[separator] == ':')) {
      out.append(text.substr(at, kHiddenKey.size() + 1));
      std::size_t end = text.find_first_of("\r\n", separator + 1);
      if (end == std::string_view::npos) end = text.size();
      if (end > separator + 1) out += "***";
      at = end;
      continue;
    }
    out += text[at++];
  }
  return out;
}

}  // namespace dtu::cli
