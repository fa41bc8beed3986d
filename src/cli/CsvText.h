#pragma once
// CSV as RFC 4180 writes it, for values that may hold anything: a field
// with a comma, a double quote or a line break is quoted (its quotes
// doubled), and one that a spreadsheet would run as a formula is defused;
// or written as a text that a spreadsheet keeps as it is.
#include <string>
#include <string_view>
#include <vector>

namespace dtu::cli {

// `value` as one field: a value that begins with = + - @ TAB CR or LF gets
// a single quote in front; then quoted when it holds , " CR or LF.
std::string CsvField(std::string_view value);

// `value` as one field that a spreadsheet shows as text, every digit of a
// long number and its leading zeros kept: the formula ="value" (quotes in
// the value doubled), which gives the value itself as a text. No formula
// of the value's own can run from inside the quotes. Empty stays empty; a
// value longer than 255 bytes, more than a formula's text may be, is
// written as CsvField writes it.
std::string CsvTextField(std::string_view value);

// The values as fields (CsvField) joined with commas, ending in CR LF.
std::string CsvRow(const std::vector<std::string>& values);

// Fields made by CsvField or CsvTextField joined with commas, ending in CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace dtu::cli
