#pragma once
// How many terminal columns a UTF-8 text takes, and cutting a text down to
// a number of columns, for lines that must never wrap on the terminal.
// The text holds no control characters (support/ControlEscape has shown
// them escaped) and is valid UTF-8.
#include <string>
#include <string_view>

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

// `utf8` followed by spaces up to `width` columns.
std::string PadColumns(std::string_view utf8, int width);

}  // namespace dtu::cli
