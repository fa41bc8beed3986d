#include "support/Gbk.h"

#include <windows.h>

#include <cstdint>

namespace dtu {
namespace {

// GBK is Windows' code page 936 (0x80 the euro sign, as iconv has it too),
// less the user-defined areas that Windows maps to the private use area of
// Unicode: iconv's GBK leaves those undefined, and so does this one.
constexpr UINT kGbk = 936;
constexpr unsigned char kEuro = 0x80;

bool IsPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character of the double-byte GBK sequence at `at`; 0 when the bytes
// there are no whole, defined GBK character.
wchar_t DoubleByteAt(std::string_view gbk, std::size_t at) {
  if (at + 1 >= gbk.size() || !IsLead(static_cast<unsigned char>(gbk[at])) ||
      !IsTrail(static_cast<unsigned char>(gbk[at + 1]))) {
    return 0;
  }
  wchar_t wide[2] = {};
  const int n = ::MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data() + at, 2, wide, 2);
  return n == 1 && !IsPrivateUse(wide[0]) ? wide[0] : 0;
}

// One UTF-8 character from `at`, strictly (no overlong forms, surrogates or
// values past U+10FFFF): its length, or 0 when the bytes there are malformed.
std::size_t DecodeUtf8(std::string_view in, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > in.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  return length;
}

// The GBK bytes of one character beyond ASCII; empty when GBK lacks it.
std::string EncodeGbk(char32_t c) {
  if (IsPrivateUse(c)) return {};
  wchar_t wide[2];
  int units = 1;
  if (c >= 0x10000) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    units = 2;
  } else {
    wide[0] = static_cast<wchar_t>(c);
  }
  char bytes[4];
  BOOL usedDefault = FALSE;
  const int n = ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide, units, bytes, sizeof bytes, nullptr,
                                      &usedDefault);
  if (usedDefault || n < 1 || n > 2 || (n == 1 && static_cast<unsigned char>(bytes[0]) != kEuro)) return {};
  return std::string(bytes, static_cast<std::size_t>(n));
}

}  // namespace

// Every byte sequence that cannot be converted becomes one '?': a malformed
// sequence from its first byte up to the next byte that can start one.
std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++at;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(utf8, at, c);
    const std::string encoded = length > 0 ? EncodeGbk(c) : std::string();
    if (!encoded.empty()) {
      out += encoded;
      at += length;
      continue;
    }
    out += '?';
    ++at;
    while (at < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[at]))) ++at;
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2 + 8);
  std::size_t at = 0;
  while (at < gbk.size()) {
    const auto byte = static_cast<unsigned char>(gbk[at]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
    } else if (byte == kEuro) {
      AppendUtf8(out, 0x20AC);
      ++at;
    } else if (const wchar_t c = DoubleByteAt(gbk, at); c != 0) {
      AppendUtf8(out, c);
      at += 2;
    } else {
      // The byte that failed is replaced; what follows it is read afresh.
      out += kReplacement;
      ++at;
    }
  }
  return out;
}

bool IsGbk(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte <= kEuro) {
      ++at;
    } else if (DoubleByteAt(bytes, at) != 0) {
      at += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace dtu
