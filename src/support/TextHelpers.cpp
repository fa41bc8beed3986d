#include "support/TextHelpers.h"

#include <array>
#include <cstdint>

namespace dtu {
namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// char is signed here: compare byte values, so that 0x80.. are never blanks.
bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Value of one hex digit, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr char kQuote = '"';
constexpr char kComma = ',';

// Reads a quoted item starting at the opening quote at `pos`; a doubled quote
// inside stands for one. Leaves `pos` after the closing quote. An unclosed quote
// takes the rest of the text, every byte of it.
std::string ReadQuotedItem(std::string_view text, size_t& pos) {
  std::string item;
  ++pos;  // opening quote
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c != kQuote) {
      item += c;
      continue;
    }
    if (pos < text.size() && text[pos] == kQuote) {
      item += kQuote;
      ++pos;
      continue;
    }
    break;  // the lone closing quote
  }
  return item;
}

void SkipBlanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

constexpr std::string_view kCrLf = "\r\n";

}  // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string TextToHex(std::string_view text, std::string_view separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(text.size() * (2 + separator.size()));
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    hex += kDigits[u >> 4];
    hex += kDigits[u & 0x0F];
    hex += separator;
  }
  return hex;
}

std::string HexToText(std::string_view hex) {
  const size_t pairs = hex.size() / 2;
  std::string text;
  text.reserve(pairs);
  for (size_t i = 0; i < pairs; ++i) {
    const int high = HexDigitValue(hex[2 * i]);
    const int low = HexDigitValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::string(hex);
    text += static_cast<char>((high << 4) | low);
  }
  return text;
}

std::string RemoveSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != ' ') result += c;
  }
  return result;
}

std::string RemoveLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.substr(pos, kCrLf.size()) == kCrLf) {
      pos += kCrLf.size();
    } else {
      result += text[pos++];
    }
  }
  return result;
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  std::vector<std::string> items;
  size_t pos = 0;
  SkipBlanks(text, pos);
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      items.push_back(ReadQuotedItem(text, pos));
    } else {
      const size_t start = pos;
      while (pos < text.size() && text[pos] != kComma && !IsBlank(text[pos])) ++pos;
      items.emplace_back(text.substr(start, pos - start));
    }
    SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == kComma) {
      if (pos + 1 == text.size()) items.emplace_back();
      ++pos;
      SkipBlanks(text, pos);
    }
  }
  return items;
}

}  // namespace dtu
