/*
 * Expands identity placeholders in GBK parameter values. Pieces splits a value into alternating
 * plain text and placeholder names, or else reports an error. PlaceholderError, PlaceholderNames
 * and ExpandPlaceholders are each built on that one split. TUnitIdentity::Of supplies the text
 * that replaces each name.
 */
#include "cli/Placeholders.h"

#include <algorithm>
#include <array>
#include <optional>

#include "support/Gbk.h"

namespace dtu::cli {
namespace {

constexpr std::array<TCmd, 4> kIdentityNames = {TCmd::SN, TCmd::IMEI, TCmd::ICCID, TCmd::MEID};

constexpr char kNames[] = "the placeholders are {SN}, {IMEI}, {ICCID} and {MEID}; {{ and }} stand for { and }";

// A byte that starts a GBK double-byte character.
bool LeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // A lead byte's next byte is consumed with it, so a trail byte that equals '{' or '}' is never
  // seen as a brace.
  return byte >= 0x81 && byte <= 0xFE;
}

std::optional<TCmd> IdentityNamed(std::string_view name) {
  for (const TCmd cmd : kIdentityNames)
    if (CmdName(cmd) == name) return cmd;
  return std::nullopt;
}

// One piece of a value: text as it stands, or a placeholder.
struct TPiece {
  std::string Text;
  std::optional<TCmd> Name;
};

// The value taken apart; `error` says why it cannot be (and the pieces are then of no use).
std::vector<TPiece> Pieces(std::string_view value, std::string& error) {
  // The split starts with one empty text piece, and each placeholder pushes its name and then a
  // fresh text piece. "dtu-{IMEI}" gives "dtu-", IMEI, "".
  std::vector<TPiece> pieces(1);
  for (std::size_t at = 0; at < value.size();) {
    const char c = value[at];
    // A lead byte in the last position has no trail byte. It falls through and is kept as a single
    // byte.
    if (LeadByte(c) && at + 1 < value.size()) {
      pieces.back().Text.append(value.substr(at, 2));
      at += 2;
    } else if ((c == '{' || c == '}') && at + 1 < value.size() && value[at + 1] == c) {
      pieces.back().Text += c;
      at += 2;
    } else if (c == '}') {
      error = "a \"}\" without its \"{\" (write }} for a brace of the value; " + std::string(kNames) + ")";
      return {};
    } else if (c == '{') {
      std::size_t end = at + 1;
      while (end < value.size() && value[end] != '}') end += LeadByte(value[end]) ? 2 : 1;
      if (end >= value.size()) {
        error = "a \"{\" without its \"}\" (write {{ for a brace of the value; " + std::string(kNames) + ")";
        return {};
      }
      const std::string_view name = value.substr(at + 1, end - at - 1);
      const std::optional<TCmd> cmd = IdentityNamed(name);
      if (!cmd) {
        error = "{" + GbkToUtf8(name) + "} names no identity (" + kNames + ")";
        return {};
      }
      // A placeholder's name piece carries no text of its own.
      pieces.push_back({{}, cmd});
      pieces.emplace_back();
      at = end + 1;
    } else {
      pieces.back().Text += c;
      ++at;
    }
  }
  return pieces;
}

}  // namespace

const std::string& TUnitIdentity::Of(TCmd cmd) const {
  // A static empty string lets a name that is no identity still return a reference that stays
  // valid.
  static const std::string kNone;
  switch (cmd) {
    case TCmd::SN: return Sn;
    case TCmd::ICCID: return Iccid;
    case TCmd::IMEI: return Imei;
    case TCmd::MEID: return Meid;
    default: return kNone;
  }
}

std::string PlaceholderError(std::string_view value) {
  std::string error;
  // Only the error is kept; the pieces are thrown away.
  Pieces(value, error);
  return error;
}

std::vector<TCmd> PlaceholderNames(std::string_view value) {
  std::string error;
  std::vector<TCmd> names;
  // An ill-formed value gives no pieces, and so no names.
  for (const TPiece& piece : Pieces(value, error))
    if (piece.Name && std::find(names.begin(), names.end(), *piece.Name) == names.end()) names.push_back(*piece.Name);
  return names;
}

std::string ExpandPlaceholders(std::string_view value, const TUnitIdentity& identity, std::string& missing) {
  std::string error;
  std::string out;
  for (const TPiece& piece : Pieces(value, error)) {
    if (!piece.Name) {
      out += piece.Text;
      continue;
    }
    const std::string& given = identity.Of(*piece.Name);
    // Only the first empty identity is recorded, and a `missing` the caller already set is left
    // alone. The empty text is still put in its place.
    if (given.empty() && missing.empty()) missing = CmdName(*piece.Name);
    out += given;
  }
  // For an ill-formed value the split is empty, so the result is empty too.
  return out;
}

}  // namespace dtu::cli
