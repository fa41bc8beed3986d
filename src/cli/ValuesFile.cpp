#include "cli/ValuesFile.h"

#include <algorithm>
#include <optional>

#include "cli/CsvRecords.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "support/RegularFile.h"
#include "support/Sha256.h"
#include "support/TextHelpers.h"
#include "vocab/ParameterTable.h"

namespace dtu::cli {
namespace {

// A cell of the file for a message: UTF-8, on one line.
std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

// The blanks Cfg.ini drops around a value, and so around every cell here.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The identity column a header cell names, if any.
std::optional<TCmd> KeyColumnNamed(std::string_view name) {
  if (SameTextAscii(name, "SN")) return TCmd::SN;
  if (SameTextAscii(name, "IMEI")) return TCmd::IMEI;
  return std::nullopt;
}

// The parameter Cfg.ini keeps under this key (its case ignored), if any.
std::optional<TCmd> FileKeyNamed(std::string_view name) {
  const std::optional<TCmd> cmd = CmdFromName(name);
  if (!cmd) return std::nullopt;
  const auto order = FileOrder();
  if (std::find(order.begin(), order.end(), *cmd) == order.end()) return std::nullopt;
  return cmd;
}

// The first line (from 1) holding a byte sequence that is no GBK, or 0.
// A GBK character never holds a line feed, so the lines can be taken alone.
int FirstLineNotGbk(std::string_view bytes) {
  int line = 1;
  for (std::size_t start = 0; start <= bytes.size(); ++line) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (!IsGbk(bytes.substr(start, end - start))) return line;
    start = end + 1;
  }
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips the digits at `at`; false when there are none.
bool SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at > start;
}

// 1.20173E+18, 1,20173e18, -2E-3: how a spreadsheet writes a number too
// long for its column.
bool InScientificNotation(std::string_view cell) {
  std::size_t at = 0;
  if (at < cell.size() && (cell[at] == '+' || cell[at] == '-')) ++at;
  if (!SkipDigits(cell, at)) return false;
  if (at < cell.size() && (cell[at] == '.' || cell[at] == ',')) {
    ++at;
    if (!SkipDigits(cell, at)) return false;
  }
  if (at >= cell.size() || (cell[at] != 'E' && cell[at] != 'e')) return false;
  ++at;
  if (at < cell.size() && (cell[at] == '+' || cell[at] == '-')) ++at;
  return SkipDigits(cell, at) && at == cell.size();
}

// A spreadsheet keeps 15 significant digits of a number.
constexpr std::size_t kSpreadsheetDigits = 15;

// What a key cell tells of a cut: the identities of more than 15 digits,
// whether each holds only zeros past the 15th, and those zeros in all.
struct TCutEvidence {
  int FirstLine = 0;  // of the first long identity
  std::string First;
  bool AllZeros = true;
  std::size_t Zeros = 0;

  void Take(std::string_view cell, int line) {
    if (cell.size() <= kSpreadsheetDigits || !std::all_of(cell.begin(), cell.end(), IsDigit)) return;
    if (FirstLine == 0) {
      FirstLine = line;
      First = cell;
    }
    const std::string_view past = cell.substr(kSpreadsheetDigits);
    if (past.find_first_not_of('0') != std::string_view::npos) AllZeros = false;
    Zeros += past.size();
  }
  // Three zeros in a row come by chance once in a thousand.
  bool Cut() const { return FirstLine != 0 && AllZeros && Zeros >= 3; }
};

std::string ReadHeader(const TCsvRecord& header, const std::string& name, TValuesFile& file) {
  const std::string at = name + " line " + std::to_string(header.Line) + ": ";
  const std::string_view first = TrimBlanks(header.Fields[0]);
  const std::optional<TCmd> key = KeyColumnNamed(first);
  if (!key)
    return at + "the first column must be SN or IMEI, the identity that picks a unit's row, not \"" + Shown(first) +
           "\"";
  file.KeyColumn = *key;
  for (std::size_t column = 1; column < header.Fields.size(); ++column) {
    const std::string_view cell = TrimBlanks(header.Fields[column]);
    if (cell.empty()) return at + "column " + std::to_string(column + 1) + " has no key";
    if (KeyColumnNamed(cell))
      return at + "a second key column \"" + Shown(cell) + "\": the first column, " +
             std::string(CmdName(file.KeyColumn)) + ", picks the row";
    const std::optional<TCmd> cmd = FileKeyNamed(cell);
    if (!cmd) return at + "\"" + Shown(cell) + "\" is no parameter key of Cfg.ini";
    if (std::find(file.Keys.begin(), file.Keys.end(), *cmd) != file.Keys.end())
      return at + std::string(CmdName(*cmd)) + " is named twice";
    file.Keys.push_back(*cmd);
  }
  return {};
}

// The cells of a UTF-8 file in GBK; empty when done, else why not, naming
// the row and the key of the first cell holding a character GBK lacks.
std::string CellsAsGbk(std::vector<TCsvRecord>& records, const std::string& name, TFileEncoding encoding) {
  for (TCsvRecord& record : records)
    for (std::size_t column = 0; column < record.Fields.size(); ++column) {
      std::string gbk;
      const std::string lacking = TextAsGbk(record.Fields[column], encoding, gbk);
      if (lacking.empty()) {
        record.Fields[column] = std::move(gbk);
        continue;
      }
      const std::string at = name + " line " + std::to_string(record.Line) + ": ";
      const std::string_view key = TrimBlanks(records[0].Fields[column]);
      if (&record == &records[0] || column >= records[0].Fields.size())
        return at + "column " + std::to_string(column + 1) + " holds \"" + lacking + "\", a character GBK lacks";
      if (column > 0 && IsSecret(key)) return at + "the value of " + std::string(key) + " holds a character GBK lacks";
      return at + (column == 0 ? "the " : "the value of ") + EscapeForLine(key) + " holds \"" + lacking +
             "\", a character GBK lacks";
    }
  return {};
}

}  // namespace

const TValuesRow* TValuesFile::Find(std::string_view identity) const {
  const auto found = Index.find(identity);
  return found == Index.end() ? nullptr : &Rows[found->second];
}

std::string ParseValuesFile(std::string_view bytes, const std::string& name, TValuesFile& file,
                            TFileEncoding encoding) {
  file = TValuesFile{};
  file.Path = name;
  const std::string noRows = ": a values file holds a header (SN or IMEI, then Cfg.ini keys) and a row per unit";
  if (std::string why = EncodingProblem(bytes, name, encoding); !why.empty()) return why;
  bytes = WithoutMark(bytes, encoding);
  if (encoding != TFileEncoding::Utf8)
    if (const int line = FirstLineNotGbk(bytes); line > 0)
      return name + " line " + std::to_string(line) +
             ": bytes that are no GBK text (a values file is GBK, as Cfg.ini is; save it as GBK, or pass "
             "--encoding utf-8 for a UTF-8 file)";
  TCsvRead csv = ReadCsvRecords(bytes);
  if (csv.ErrorLine != 0) return name + " line " + std::to_string(csv.ErrorLine) + ": " + csv.Error;
  if (csv.Records.empty()) return name + " is empty" + noRows;
  if (std::string why = CellsAsGbk(csv.Records, name, encoding); !why.empty()) return why;
  if (std::string why = ReadHeader(csv.Records[0], name, file); !why.empty()) return why;
  if (csv.Records.size() == 1) return name + " holds no rows" + noRows;

  const std::size_t width = csv.Records[0].Fields.size();
  const std::string keyName(CmdName(file.KeyColumn));
  const std::string againAsText = ": format the column as text and enter the " + keyName + "s again";
  TCutEvidence cut;
  for (std::size_t r = 1; r < csv.Records.size(); ++r) {
    const TCsvRecord& record = csv.Records[r];
    const std::string at = name + " line " + std::to_string(record.Line) + ": ";
    if (record.Fields.size() != width)
      return at + std::to_string(record.Fields.size()) + (record.Fields.size() == 1 ? " field" : " fields") +
             ", the header has " + std::to_string(width);
    const std::string_view identity = TrimBlanks(record.Fields[0]);
    if (identity.empty()) return at + "the " + keyName + " is empty";
    if (InScientificNotation(identity))
      return at + keyName + " " + Shown(identity) +
             " is in scientific notation: a spreadsheet rounded the number" + againAsText;
    cut.Take(identity, record.Line);
  }
  // Before the repeated identities that cutting makes.
  if (cut.Cut())
    return name + " line " + std::to_string(cut.FirstLine) + ": " + keyName + " " + cut.First +
           " ends in zeros from its 16th digit on, as every " + keyName +
           " of more than 15 digits here does: a spreadsheet cut the digits past its 15 significant ones" +
           againAsText;
  for (std::size_t r = 1; r < csv.Records.size(); ++r) {
    const TCsvRecord& record = csv.Records[r];
    const std::string at = name + " line " + std::to_string(record.Line) + ": ";
    // The module's answer has no blanks around it: " A1" and "A1 " are A1.
    const std::string identity(TrimBlanks(record.Fields[0]));
    if (const TValuesRow* earlier = file.Find(identity)) {
      const std::string_view earlierCell = csv.Records[file.Index.find(identity)->second + 1].Fields[0];
      return at + keyName + " " + Shown(identity) + " has a row on line " + std::to_string(earlier->Line) +
             " already" + (earlierCell == record.Fields[0] ? "" : " (the blanks around a cell do not count)");
    }
    file.Index.emplace(identity, file.Rows.size());
    file.Rows.push_back({record.Line, identity, {record.Fields.begin() + 1, record.Fields.end()}});
  }
  return {};
}

std::string ReadValuesFile(const std::string& path, TValuesFile& file, TFileEncoding encoding) {
  std::string bytes;
  if (const TFileFailure failed = ReadRegularFile(path, bytes))
    return "cannot read " + path + ": " + failed.reason;
  std::string why = ParseValuesFile(bytes, path, file, encoding);
  file.Sha256 = Sha256Hex(bytes);
  return why;
}

}  // namespace dtu::cli
