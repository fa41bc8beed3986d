#include "cli/CsvText.h"

namespace dtu::cli {

namespace {

// The bytes a text in a formula may have in the common spreadsheets.
constexpr std::size_t kFormulaText = 255;

// `text` with each of its double quotes doubled.
std::string QuotesDoubled(std::string_view text) {
  std::string doubled;
  for (const char c : text) {
    if (c == '"') doubled += '"';
    doubled += c;
  }
  return doubled;
}

// `field` quoted when it holds a comma, a quote or a line break.
std::string Quoted(std::string field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  return '"' + QuotesDoubled(field) + '"';
}

}  // namespace

std::string CsvField(std::string_view value) {
  std::string field;
  // A spreadsheet takes a cell starting with one of these for a formula,
  // which could run what a record's text says; a leading TAB or line break
  // it may drop, and run what follows.
  if (!value.empty() && std::string_view("=+-@\t\r\n").find(value[0]) != std::string_view::npos) field = "'";
  field += value;
  return Quoted(std::move(field));
}

std::string CsvTextField(std::string_view value) {
  if (value.empty()) return {};
  // Longer than a spreadsheet's formula may hold as a text: a plain field.
  if (value.size() > kFormulaText) return CsvField(value);
  return Quoted("=\"" + QuotesDoubled(value) + '"');
}

std::string CsvRow(const std::vector<std::string>& values) {
  std::vector<std::string> fields;
  for (const std::string& value : values) fields.push_back(CsvField(value));
  return CsvLine(fields);
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += fields[i];
  }
  return row + "\r\n";
}

}  // namespace dtu::cli
