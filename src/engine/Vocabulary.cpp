/*
 * Maps each TCmd to its AT name through one table indexed by the enum's value. Builds the three
 * line forms (query, set and bare), each as "AT+" plus body plus LineTerminator.
 */
#include "engine/Vocabulary.h"

#include <array>

#include "support/TextHelpers.h"

namespace dtu {
namespace {

constexpr std::array<std::string_view, kCmdCount> kNames = {
    "H",       "E",       "Z",        "VER",     "HDVER",   "ENTM",    "SN",      "ICCID",  "MEID",   "IMEI",
    "STMSG",   "RELD",    "CLEAR",    "CFGTF",   "WKMOD",   "CMDPW",   "UART",    "RFCEN",  "UARTFT", "UARTFL",
    "APN",     "SOCKA",   "SOCKB",    "SOCKAEN", "SOCKBEN", "SOCKASL", "SOCKBSL", "SOCKALK", "SOCKBLK", "SOCKATO",
    "SOCKBTO", "SOCKC",   "SOCKD",    "SOCKCEN", "SOCKDEN", "SOCKCSL", "SOCKDSL", "SOCKCLK", "SOCKDLK", "SOCKCTO",
    "SOCKDTO", "SOCKIND", "REGEN",    "REGTP",   "REGID",   "REGDT",   "REGSND",  "HEARTEN", "HEARTDT", "HEARTSND",
    "HEARTTM", "HTPTP",   "HTPURL",   "HTPSV",   "HTPHD",   "HTPTO",   "HTPFLT",  "DSTNUM",  "SMSFLT",  "SMSPH",
    "CLOUD",   "CSQ",     "ID",
};
// The table's order must follow TCmd's because both lookups use the index; this assertion checks
// only the last member.
static_assert(static_cast<int>(TCmd::ID) == kCmdCount - 1);

std::string AtLine(std::string_view body) {
  std::string line = "AT+";
  line += body;
  line += LineTerminator;
  return line;
}

}  // namespace

std::string_view CmdName(TCmd cmd) { return kNames.at(static_cast<size_t>(cmd)); }

// Searches the table from the start, comparing with SameTextAscii; the first match wins and an
// unknown name gives nullopt.
std::optional<TCmd> CmdFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (SameTextAscii(kNames[i], name)) return static_cast<TCmd>(i);
  }
  return std::nullopt;
}

// VER gives "AT+VER?" followed by the terminator.
std::string QueryLine(TCmd cmd) { return AtLine(std::string(CmdName(cmd)) + "?"); }

std::string SetLine(std::string_view name, std::string_view value) {
  std::string body(name);
  body += '=';
  body += value;
  return AtLine(body);
}

std::string BareLine(std::string_view name) { return AtLine(name); }

}  // namespace dtu
