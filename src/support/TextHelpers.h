#pragma once
// Small stateless routines on 8-bit GBK texts (one byte per element).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dtu {

// True when both texts are equal with ASCII letters compared regardless of case.
bool SameTextAscii(std::string_view a, std::string_view b);

// Two upper-case hex digits per byte, each followed by `separator` (the last too).
std::string TextToHex(std::string_view text, std::string_view separator);

// Pairs of hex digits to bytes; a trailing odd digit is ignored. Any pair that
// is not two hex digits abandons the conversion and returns the input unchanged.
std::string HexToText(std::string_view hex);

// Every space (0x20) removed; other blanks stay.
std::string RemoveSpaces(std::string_view text);

// Every CR LF pair removed; lone CR or LF stay.
std::string RemoveLineBreaks(std::string_view text);

// Comma list with double-quote quoting; blanks (1..32) also end an item.
std::vector<std::string> SplitCommaText(std::string_view text);

}  // namespace dtu
