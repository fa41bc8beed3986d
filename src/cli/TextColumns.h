#pragma once
// How many terminal columns a UTF-8 text takes, and cutting or wrapping a
// text to a number of columns, for lines that must never wrap on the terminal.
// The text holds no control characters (support/ControlEscape has shown
// them escaped) and is valid UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace dtu::cli {

// The columns `utf8` takes: East Asian wide characters count two,
// combining marks none, every other character one.
int Columns(std::string_view utf8);

// `utf8` when it fits in `width` columns; else its head cut to fit with
// "..." after it (only dots when `width` is 3 or less).
std::string FitColumns(std::string_view utf8, int width);

// The same, keeping the tail: "..." and then the end of `utf8`, where a
// device name tells one device from another.
std::string FitColumnsTail(std::string_view utf8, int width);

// `utf8` in lines of at most `width` columns, broken after a space where
// one is on the line, else within a word; the lines after the first begin
// with `indent` spaces. Nothing is cut off. A character wider than a line's
// room goes on a line of its own.
std::vector<std::string> WrapColumns(std::string_view utf8, int width, int indent);

// `utf8` followed by spaces up to `width` columns.
std::string PadColumns(std::string_view utf8, int width);

}  // namespace dtu::cli
