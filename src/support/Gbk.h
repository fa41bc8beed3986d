#pragma once
// Conversion between UTF-8 and GBK (code page 936). The core keeps every user
// text as GBK bytes; UTF-8 exists only in source literals and at the Qt boundary.
#include <string>
#include <string_view>

namespace dtu {

// UTF-8 to GBK. Characters GBK cannot hold become '?'; malformed UTF-8 bytes too.
std::string Utf8ToGbk(std::string_view utf8);

// GBK to UTF-8. Bytes that are not valid GBK become U+FFFD, so the result is
// always valid UTF-8 and nothing of the rest of the text is lost.
std::string GbkToUtf8(std::string_view gbk);

// True when every byte of `bytes` belongs to a GBK character (ASCII
// included): no stray lead byte, no byte GBK leaves undefined.
bool IsGbk(std::string_view bytes);

// Shorthand for source literals: Gbk("串口已打开") gives the GBK bytes.
inline std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

}  // namespace dtu
