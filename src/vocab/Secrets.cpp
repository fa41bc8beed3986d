/*
 * Hides the values of secret parameters in free text: at each character position it looks for a
 * secret command name (any ASCII case) followed by "=" or ":", keeps the name and separator, and
 * replaces the rest of that line with "***"; all other text is copied unchanged.
 */
#include "vocab/Secrets.h"

#include "support/TextHelpers.h"
#include "vocab/ParameterTable.h"

namespace dtu {
namespace {

// The length of the secret parameter's name that stands at `at`, followed
// by "=" or ":"; 0 when none does.
std::size_t SecretNameAt(std::string_view text, std::size_t at) {
  for (const TParameter& row : ParameterTable()) {
    if (!row.Secret) continue;
    const std::string_view name = CmdName(row.Cmd);
    // The separator must lie inside the text, so a name at the very end with nothing after it is
    // no match.
    const std::size_t separator = at + name.size();
    if (separator < text.size() && SameTextAscii(text.substr(at, name.size()), name) &&
        (text[separator] == '=' || text[separator] == ':'))
      return name.size();
  }
  return 0;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t length = SecretNameAt(text, at); length > 0) {
      const std::size_t separator = at + length;
      out.append(text.substr(at, length + 1));
      std::size_t end = text.find_first_of("\r\n", separator + 1);
      if (end == std::string_view::npos) end = text.size();
      // An empty value gets no stars: "NAME=\r\n" stays as it is, and the line break is copied by
      // later steps.
      if (end > separator + 1) out += "***";
      at = end;
      continue;
    }
    out += text[at++];
  }
  return out;
}

}  // namespace dtu
