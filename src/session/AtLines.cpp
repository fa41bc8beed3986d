/*
 * Builds the "AT+" lines that commands go out as, rewrites a console text's line breaks as CR LF,
 * and decides when CR LF is added to typed text.
 */
#include "session/AtLines.h"

namespace dtu {
namespace {

std::string AtLine(std::string_view body) {
  std::string line = "AT+";
  line += body;
  line += LineTerminator;
  return line;
}

}  // namespace

std::string QueryLine(TCmd cmd) { return AtLine(std::string(CmdName(cmd)) + "?"); }

std::string SetLine(std::string_view name, std::string_view value) {
  std::string body(name);
  body += '=';
  body += value;
  return AtLine(body);
}

std::string BareLine(std::string_view name) { return AtLine(name); }

namespace {

// The lower case is found by offset, so `upper` must be an ASCII capital.
bool IsLetter(char c, char upper) { return c == upper || c == static_cast<char>(upper - 'A' + 'a'); }

}  // namespace

std::string WithCrLfLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // CR LF counts as one break, so "a\r\nb" stays "a\r\nb", and "a\rb" becomes "a\r\nb".
    if (c == '\r') {
      out += LineTerminator;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += LineTerminator;
    } else {
      out += c;
    }
  }
  return out;
}

bool NeedsAutoLineEnd(std::string_view text) {
  // "AT" alone qualifies, "A" does not, and "at\n" already ends in LF.
  return text.size() > 1 && IsLetter(text[0], 'A') && IsLetter(text[1], 'T') && text.back() != '\n';
}

}  // namespace dtu
