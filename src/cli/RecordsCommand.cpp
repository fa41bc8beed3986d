/*
 * Reads every records file named on the command line ("-" meaning `in`) and collects all of their
 * records before anything is printed. A line that cannot be read is reported and skipped. A file
 * that cannot be read is reported and ends the command with the usage status, with no output. With
 * --csv, the records are sorted in unit order and their value and mismatch keys become extra
 * columns. The header comes first, then one row per record. Otherwise each record is fed to
 * TRecordsSummary in read order, and the shift text follows on the sorted records.
 */
#include "cli/RecordsCommand.h"

#include <algorithm>
#include <ostream>

#include "cli/CsvText.h"
#include "cli/Dtuctl.h"
#include "cli/RecordsSummary.h"
#include "cli/ShiftSummary.h"
#include "session/AwaitedAnswer.h"
#include "support/ControlEscape.h"

namespace dtu::cli {
namespace {

// The path that stands for standard input; messages show it as "standard input" rather than as
// "-".
constexpr char kStandardInput[] = "-";

// A linear search keeps the first-met order: adding "APN" to {"APN","PORT"} leaves it unchanged.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Puts ";" only between parts: {"a","b"} gives "a;b", and {} gives "". Because the separator
// depends on the text built so far, {"","b"} gives "b".
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ";") + part;
  return text;
}

// "apply HEARTTM +ERR:6": the step, the line's name (the line itself when it has none), the answer.
std::string ErrorText(const TReadError& e) {
  const std::string_view name = AtLineName(e.Sent);
  return e.Step + ' ' + std::string(name.empty() ? std::string_view(e.Sent) : name) + ' ' + e.Reply;
}

}  // namespace

// Walks the records in order, so each key's column sits where the key first appears across all of
// them, and a repeated key adds no column.
TRecordColumns RecordColumns(const std::vector<TReadRecord>& records) {
  TRecordColumns columns;
  for (const TReadRecord& r : records) {
    for (const auto& value : r.Values) AddOnce(columns.ValueKeys, value.first);
    for (const TReadMismatch& m : r.Mismatches) AddOnce(columns.MismatchKeys, m.Key);
  }
  return columns;
}

// Gives 23 fixed names, then "value:K" for each value key, then the pair "wanted:K", "got:K" for
// each mismatch key. For example, ValueKeys {"APN"} and MismatchKeys {"PORT"} give 26 names.
std::vector<std::string> RecordCsvHeader(const TRecordColumns& columns) {
  std::vector<std::string> names = {
      "unit",         "start", "end",        "seconds",    "port",     "by_id",        "sn",
      "imei",         "iccid", "meid",       "firmware",   "result",   "step",         "reason",
      "mismatched_keys", "tool_version", "host", "station_id", "operator", "record_id", "firmware_before",
      "firmware_after",  "errors"};
  for (const std::string& key : columns.ValueKeys) names.push_back("value:" + key);
  for (const std::string& key : columns.MismatchKeys) {
    names.push_back("wanted:" + key);
    names.push_back("got:" + key);
  }
  return names;
}

// The fields follow RecordCsvHeader's order exactly. The same `columns` must be passed to both, or
// the values land under the wrong names.
std::string RecordCsvLine(const TReadRecord& r, const TRecordColumns& columns) {
  std::vector<std::string> errors;
  // Each error becomes "step name reply", and all of them share the one "errors" column, joined by
  // ";".
  for (const TReadError& e : r.Errors) errors.push_back(ErrorText(e));
  std::vector<std::string> fields;
  for (const std::string& value : {r.Unit, r.Start, r.End, r.Seconds, r.Port, r.ById}) fields.push_back(CsvField(value));
  // The identity as text: a spreadsheet would round a long number and drop leading zeros.
  for (const std::string& value : {r.Sn, r.Imei, r.Iccid, r.Meid}) fields.push_back(CsvTextField(value));
  for (const std::string& value : {r.Firmware, r.Result, r.Step, r.Reason, Joined(r.MismatchedKeys), r.ToolVersion,
                                   r.Host, r.StationId, r.Operator, r.RecordId, r.FirmwareBefore, r.FirmwareAfter,
                                   Joined(errors)})
    fields.push_back(CsvField(value));
  // A record without this key gets an empty field, so every row has as many fields as the header.
  // If a key appears twice, the first value is used.
  for (const std::string& key : columns.ValueKeys) {
    const auto value = std::find_if(r.Values.begin(), r.Values.end(), [&](const auto& v) { return v.first == key; });
    fields.push_back(CsvField(value == r.Values.end() ? std::string() : value->second));
  }
  // A key this record did not mismatch still takes its two fields, both empty.
  for (const std::string& key : columns.MismatchKeys) {
    const auto found =
        std::find_if(r.Mismatches.begin(), r.Mismatches.end(), [&](const TReadMismatch& m) { return m.Key == key; });
    fields.push_back(CsvField(found == r.Mismatches.end() ? std::string() : found->Wanted));
    fields.push_back(CsvField(found == r.Mismatches.end() ? std::string() : found->Got));
  }
  return CsvLine(fields);
}

// Every path is tried, so each unreadable one is reported before the command gives up.
int RunRecords(const TCliOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  // Every file read before anything is printed: the rows go out in unit order across them.
  std::vector<TReadRecord> records;
  bool unreadable = false;
  for (const std::string& path : options.RecordsPaths) {
    const std::string shownName = path == kStandardInput ? std::string("standard input") : EscapeForLine(path);
    const auto take = [&](const TReadRecord& record) { records.push_back(record); };
    const auto skipped = [&](std::size_t line, std::string_view why) {
      err << "dtuctl: " << shownName << ": line " << line << ' ' << why << "; skipped\n";
    };
    // Each record the reader accepts goes to `take`; each line it rejects goes to `skipped` with
    // its line number.
    const TFileFailure failure =
        path == kStandardInput ? ReadRecordStream(in, take, skipped) : ReadRecords(path, take, skipped);
    // Records already taken from a file that then fails stay in `records`, but they are never
    // printed, because of the return below.
    if (failure) {
      err << "dtuctl: cannot read " << shownName << ": " << failure.reason << '\n';
      unreadable = true;
    }
  }
  // Nothing goes to `out` once any file failed.
  if (unreadable) return kExitUsage;

  if (options.Csv) {
    SortInUnitOrder(records);
    const TRecordColumns columns = RecordColumns(records);
    out << CsvRow(RecordCsvHeader(columns));
    for (const TReadRecord& record : records) out << RecordCsvLine(record, columns);
  } else {
    // The first and last unit as the files have them on a tie.
    TRecordsSummary summary;
    for (const TReadRecord& record : records) summary.Add(record);
    // ShiftText expects the records in unit order. The summary was fed before this sort, so its
    // ties keep file order.
    SortInUnitOrder(records);
    out << summary.Text() << ShiftText(records);
  }
  out.flush();
  return kExitDone;
}

}  // namespace dtu::cli
