#include "cli/JsonText.h"

#include <cstdio>

#include "cli/Utf8Sequence.h"

namespace dtu::cli {
namespace {

void AppendEscape(std::string& out, unsigned code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
  out += buffer;
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscape(out, c);
    } else if (c >= 0x80) {
      const std::size_t length = Utf8Length(utf8, i);
      if (length == 0) {
        out += "\\ufffd";  // a byte that is no UTF-8
        // Only the bad byte is replaced, and the scan resumes at the next one.
        ++i;
        continue;
      }
      out.append(utf8.substr(i, length));
      i += length;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
  return out;
}

}  // namespace dtu::cli
