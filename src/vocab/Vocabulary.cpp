/*
 * Maps each AT command and each hardware family to its text name and back. Both tables are indexed
 * by the enumerators' underlying values, so a name's position must match its enumerator. Lookups
 * from text scan the table from the start and compare ASCII letters regardless of case, so the
 * first equal name wins. Unknown input gives an empty view, nullopt or 255, except CmdName, which
 * throws.
 */
#include "vocab/Vocabulary.h"

#include <array>

#include "support/TextHelpers.h"

namespace dtu {
namespace {

// Position i holds the name of the TCmd whose value is i. Inserting or moving a name here without
// the same change in the enum shifts the name of every later command.
constexpr std::array<std::string_view, kCmdCount> kNames = {
    "H",       "E",       "Z",        "VER",     "HDVER",   "ENTM",    "SN",      "ICCID",  "MEID",   "IMEI",
    "STMSG",   "RELD",    "CLEAR",    "CFGTF",   "WKMOD",   "CMDPW",   "UART",    "RFCEN",  "UARTFT", "UARTFL",
    "APN",     "SOCKA",   "SOCKB",    "SOCKAEN", "SOCKBEN", "SOCKASL", "SOCKBSL", "SOCKALK", "SOCKBLK", "SOCKATO",
    "SOCKBTO", "SOCKC",   "SOCKD",    "SOCKCEN", "SOCKDEN", "SOCKCSL", "SOCKDSL", "SOCKCLK", "SOCKDLK", "SOCKCTO",
    "SOCKDTO", "SOCKIND", "REGEN",    "REGTP",   "REGID",   "REGDT",   "REGSND",  "HEARTEN", "HEARTDT", "HEARTSND",
    "HEARTTM", "HTPTP",   "HTPURL",   "HTPSV",   "HTPHD",   "HTPTO",   "HTPFLT",  "DSTNUM",  "SMSFLT",  "SMSPH",
    "CLOUD",   "CSQ",     "ID",
};
// Ties the enum's length to the table's: ID must stay the last enumerator, with kCmdCount one
// above its value.
static_assert(static_cast<int>(TCmd::ID) == kCmdCount - 1);

constexpr std::array<std::string_view, 4> kHdVerSignNames = {"HdUnknown", "HdKind1", "HdKind2", "HdKind3"};

}  // namespace

// at() throws std::out_of_range for a value cast from outside the enum, rather than reading past
// the table.
std::string_view CmdName(TCmd cmd) { return kNames.at(static_cast<size_t>(cmd)); }

std::optional<TCmd> CmdFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (SameTextAscii(kNames[i], name)) return static_cast<TCmd>(i);
  }
  return std::nullopt;
}

std::string_view HdVerSignName(THdVerSign value) {
  const auto index = static_cast<size_t>(value);
  // A value outside 0..3, possible through a cast from a stored byte, gives an empty view instead
  // of throwing.
  return index < kHdVerSignNames.size() ? kHdVerSignNames[index] : std::string_view();
}

std::uint8_t HdVerSignFromName(std::string_view name) {
  for (size_t i = 0; i < kHdVerSignNames.size(); ++i) {
    if (SameTextAscii(kHdVerSignNames[i], name)) return static_cast<std::uint8_t>(i);
  }
  // 255 lies outside the four names, so it marks no match: "hdkind2" gives 2, while "Kind2" gives
  // 255.
  return 255;
}

}  // namespace dtu
