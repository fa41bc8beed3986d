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

}  // namespace dtu
