#include "cli/RecordsCommand.h"

#include <ostream>

#include "cli/CsvText.h"
#include "cli/Dtuctl.h"
#include "cli/RecordsSummary.h"
#include "support/ControlEscape.h"

namespace dtu::cli {

std::vector<std::string> RecordCsvHeader() {
  return {"unit",  "start", "end",  "seconds",  "port",   "by_id", "sn",   "imei",
          "iccid", "meid",  "firmware", "result", "step", "reason", "mismatched_keys",
          "tool_version", "host", "station_id", "operator"};
}

std::vector<std::string> RecordCsvRow(const TReadRecord& r) {
  std::string keys;
  for (const std::string& key : r.MismatchedKeys) keys += (keys.empty() ? "" : ";") + key;
  return {r.Unit,  r.Start, r.End,      r.Seconds, r.Port, r.ById, r.Sn,   r.Imei,
          r.Iccid, r.Meid,  r.Firmware, r.Result,  r.Step, r.Reason, keys,
          r.ToolVersion, r.Host, r.StationId, r.Operator};
}

int RunRecords(const TCliOptions& options, std::ostream& out, std::ostream& err) {
  const std::string shownName = EscapeForLine(options.RecordsPath);
  TRecordsSummary summary;
  bool headed = false;  // the CSV header goes out once the file could be opened
  const auto head = [&] {
    if (options.Csv && !headed) out << CsvRow(RecordCsvHeader());
    headed = true;
  };
  const TFileFailure failure = ReadRecords(
      options.RecordsPath,
      [&](const TReadRecord& record) {
        head();
        if (options.Csv) out << CsvRow(RecordCsvRow(record));
        else summary.Add(record);
      },
      [&](std::size_t line) {
        err << "dtuctl: " << shownName << ": line " << line << " is not a whole record; skipped\n";
      });
  if (failure) {
    out.flush();
    err << "dtuctl: cannot read " << shownName << ": " << failure.reason << '\n';
    return kExitUsage;
  }
  head();
  if (!options.Csv) out << summary.Text();
  out.flush();
  return kExitDone;
}

}  // namespace dtu::cli
