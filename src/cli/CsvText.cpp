#include "cli/CsvText.h"

namespace dtu::cli {

std::string CsvField(std::string_view value) {
  std::string field;
  // A spreadsheet takes a cell starting with one of these for a formula,
  // which could run what a record's text says.
  if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@')) field = "'";
  field += value;
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvRow(const std::vector<std::string>& values) {
  std::string row;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) row += ',';
    row += CsvField(values[i]);
  }
  return row + "\r\n";
}

}  // namespace dtu::cli
