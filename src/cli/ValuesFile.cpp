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

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A cell of the file for a message: UTF-8, on one line.
std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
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

}  // namespace

const TValuesRow* TValuesFile::Find(std::string_view identity) const {
  const auto found = Index.find(identity);
  return found == Index.end() ? nullptr : &Rows[found->second];
}

std::string ParseValuesFile(std::string_view bytes, const std::string& name, TValuesFile& file) {
  file = TValuesFile{};
  file.Path = name;
  const std::string noRows = ": a values file holds a header (SN or IMEI, then Cfg.ini keys) and a row per unit";
  if (bytes.starts_with(kUtf8Mark))
    return name + " begins with a UTF-8 byte order mark: a values file is GBK text, as Cfg.ini is (save it as GBK, "
                  "without the mark)";
  if (const int line = FirstLineNotGbk(bytes); line > 0)
    return name + " line " + std::to_string(line) +
           ": bytes that are no GBK text (a values file is GBK, as Cfg.ini is; save a UTF-8 file as GBK)";
  const TCsvRead csv = ReadCsvRecords(bytes);
  if (csv.ErrorLine != 0) return name + " line " + std::to_string(csv.ErrorLine) + ": " + csv.Error;
  if (csv.Records.empty()) return name + " is empty" + noRows;
  if (std::string why = ReadHeader(csv.Records[0], name, file); !why.empty()) return why;
  if (csv.Records.size() == 1) return name + " holds no rows" + noRows;

  const std::size_t width = csv.Records[0].Fields.size();
  for (std::size_t r = 1; r < csv.Records.size(); ++r) {
    const TCsvRecord& record = csv.Records[r];
    const std::string at = name + " line " + std::to_string(record.Line) + ": ";
    if (record.Fields.size() != width)
      return at + std::to_string(record.Fields.size()) + (record.Fields.size() == 1 ? " field" : " fields") +
             ", the header has " + std::to_string(width);
    const std::string& identity = record.Fields[0];
    const std::string keyName(CmdName(file.KeyColumn));
    if (identity.empty()) return at + "the " + keyName + " is empty";
    if (const TValuesRow* earlier = file.Find(identity))
      return at + keyName + " " + Shown(identity) + " has a row on line " + std::to_string(earlier->Line) + " already";
    file.Index.emplace(identity, file.Rows.size());
    file.Rows.push_back({record.Line, identity, {record.Fields.begin() + 1, record.Fields.end()}});
  }
  return {};
}

std::string ReadValuesFile(const std::string& path, TValuesFile& file) {
  std::string bytes;
  if (const TFileFailure failed = ReadRegularFile(path, bytes))
    return "cannot read " + path + ": " + failed.reason;
  std::string why = ParseValuesFile(bytes, path, file);
  file.Sha256 = Sha256Hex(bytes);
  return why;
}

}  // namespace dtu::cli
