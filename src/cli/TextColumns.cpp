/*
 * Measures UTF-8 text in terminal columns, and cuts, wraps or pads it by columns. Chars splits a
 * text into characters, each with its byte offset, byte length and width from CharColumns. All the
 * public functions work on that list. Cuts therefore fall between characters and never inside a
 * multi-byte sequence.
 */
#include "cli/TextColumns.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dtu::cli {
namespace {

constexpr char kEllipsis[] = "...";
constexpr int kEllipsisColumns = 3;

// One character: where its bytes start in the text, how many there are, and how many columns it
// takes.
struct TChar {
  std::size_t At = 0;
  std::size_t Length = 1;
  int Columns = 1;
};

int CharColumns(std::uint32_t cp) {
  // Combining marks and zero-width spaces and joiners sit on the character before.
  if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
      (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F))
    return 0;
  const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
                    (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
                    (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
                    (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The characters of `utf8`; a stray byte counts as one character of one column.
std::vector<TChar> Chars(std::string_view utf8) {
  std::vector<TChar> chars;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[at]);
    // The lead byte gives the sequence length. A lone continuation byte (0x80–0xBF) counts as a
    // one-byte character.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut short by the end of the text is taken one byte at a time.
    if (at + length > utf8.size()) length = 1;
    // The mask keeps the lead byte's payload bits. For "é" (C3 A9): length 2, mask 0x1F, cp =
    // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[at + i]) & 0x3F);
    // Single bytes are one column without a table lookup, so ASCII and stray bytes never reach
    // CharColumns.
    chars.push_back({at, length, length == 1 ? 1 : CharColumns(cp)});
    at += length;
  }
  return chars;
}

}  // namespace

int Columns(std::string_view utf8) {
  int columns = 0;
  for (const TChar& c : Chars(utf8)) columns += c.Columns;
  return columns;
}

std::string FitColumns(std::string_view utf8, int width) {
  if (Columns(utf8) <= width) return std::string(utf8);
  // No room for text plus "...": width 2 gives "..", and width 0 or less gives "".
  if (width <= kEllipsisColumns) return std::string(static_cast<std::size_t>(std::max(width, 0)), '.');
  int left = width - kEllipsisColumns;
  std::size_t end = 0;
  for (const TChar& c : Chars(utf8)) {
    // Stops at the first character that does not fit. With one column left, a wide character is
    // dropped and the result ends a column short.
    if (c.Columns > left) break;
    left -= c.Columns;
    end = c.At + c.Length;
  }
  return std::string(utf8.substr(0, end)) + kEllipsis;
}

std::string FitColumnsTail(std::string_view utf8, int width) {
  if (Columns(utf8) <= width) return std::string(utf8);
  if (width <= kEllipsisColumns) return std::string(static_cast<std::size_t>(std::max(width, 0)), '.');
  int left = width - kEllipsisColumns;
  const std::vector<TChar> chars = Chars(utf8);
  std::size_t first = chars.size();
  while (first > 0 && chars[first - 1].Columns <= left) left -= chars[--first].Columns;
  // A combining mark is not left at the front without its character.
  while (first < chars.size() && chars[first].Columns == 0) ++first;
  // When every kept character was a combining mark, only "..." is left.
  const std::size_t begin = first < chars.size() ? chars[first].At : utf8.size();
  return kEllipsis + std::string(utf8.substr(begin));
}

std::vector<std::string> WrapColumns(std::string_view utf8, int width, int indent) {
  const std::vector<TChar> chars = Chars(utf8);
  const auto isSpace = [&](std::size_t i) { return utf8[chars[i].At] == ' '; };
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < chars.size();) {
    const int lead = lines.empty() ? 0 : std::max(indent, 0);
    const int room = width - lead;
    std::size_t end = at;
    // Spaces before the first word on a line are not break points, so leading indentation stays
    // with its word.
    std::size_t space = chars.size();  // the last one on the line after a word: spaces that lead stay
    bool word = false;
    for (int used = 0; end < chars.size() && used + chars[end].Columns <= room; used += chars[end++].Columns) {
      if (isSpace(end) && word) space = end;
      word = word || !isSpace(end);
    }
    // A character wider than the room still takes a line of its own, so the loop always moves on.
    if (end == at) ++end;
    std::size_t next = end;
    if (end < chars.size()) {
      // The line ends just before a space: that space is dropped and the next line starts after
      // it.
      if (isSpace(end)) {
        next = end + 1;
      } else if (space < chars.size() && space > at) {
        end = space;
        next = space + 1;
      }
    }
    const std::size_t last = chars[end - 1].At + chars[end - 1].Length;
    lines.push_back(std::string(static_cast<std::size_t>(lead), ' ') +
                    std::string(utf8.substr(chars[at].At, last - chars[at].At)));
    at = next;
  }
  return lines;
}

std::string PadColumns(std::string_view utf8, int width) {
  std::string padded(utf8);
  // Counts columns, not bytes. A text already at or past `width` comes back unchanged.
  for (int columns = Columns(utf8); columns < width; ++columns) padded += ' ';
  return padded;
}

}  // namespace dtu::cli
