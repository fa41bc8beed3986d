#include "support/ControlEscape.h"

#include <cstdint>

namespace dtu {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, std::string_view prefix, std::uint8_t value) {
  out += prefix;
  out += kHex[value >> 4];
  out += kHex[value & 0x0F];
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0 the second byte must be at least A0, which excludes overlong three-byte forms;
    // after F0 it must be at least 90 for the same reason.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so only its lead byte is escaped.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string EscapeControls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const auto c = static_cast<std::uint8_t>(utf8[at]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) AppendEscaped(out, "\\x", c);
      else out += static_cast<char>(c);
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(utf8, at);
    if (length == 0) {
      AppendEscaped(out, "\\x", c);
      ++at;
    } else if (c == 0xC2 && static_cast<std::uint8_t>(utf8[at + 1]) < 0xA0) {
      AppendEscaped(out, "\\u00", static_cast<std::uint8_t>(utf8[at + 1]));
      at += 2;
    } else {
      out.append(utf8.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace dtu

namespace dtu {

std::string EscapeForLine(std::string_view utf8) {
  std::string out;
  for (char c : EscapeControls(utf8)) {
    // Only TAB, LF and CR survive EscapeControls unescaped; each one becomes a two-character
    // escape here.
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

}  // namespace dtu
