#pragma once
// CSV as RFC 4180 writes it, for values that may hold anything: a field
// with a comma, a double quote or a line break is quoted (its quotes
// doubled), and one that a spreadsheet would run as a formula is defused.
#include <string>
#include <string_view>
#include <vector>

namespace dtu::cli {

// `value` as one field: a value that begins with = + - or @ gets a single
// quote in front; then quoted when it holds , " CR or LF.
std::string CsvField(std::string_view value);

// The fields joined with commas, ending in CR LF.
std::string CsvRow(const std::vector<std::string>& values);

}  // namespace dtu::cli
