#include "cli/JsonFromFile.h"

namespace dtu::cli {

bool NestedTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // the escaped character, a quote among them, ends nothing
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonNestingLimit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;  // a close before its open is no JSON; it hides no depth either
    }
  }
  return false;
}

nlohmann::json JsonFromFile(std::string_view text) {
  if (NestedTooDeep(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace dtu::cli
