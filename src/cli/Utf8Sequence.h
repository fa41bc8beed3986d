#pragma once
// Well-formed UTF-8, taken a sequence at a time.
#include <cstddef>
#include <string_view>

namespace dtu::cli {

// Length of the well-formed UTF-8 sequence of 2 to 4 bytes at `at`, 0 when
// there is none (an ASCII byte, a stray or missing continuation byte, an
// overlong form, a surrogate or a code point above U+10FFFF).
std::size_t Utf8Length(std::string_view text, std::size_t at);

}  // namespace dtu::cli
