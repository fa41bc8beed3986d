#pragma once
// dtuctl records: a station's logs read back, as a summary or as CSV.
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/RecordReader.h"

namespace dtu::cli {

// The columns that depend on the records: the keys of the values the units
// got and the keys that mismatched, each in the order first met.
struct TRecordColumns {
  std::vector<std::string> ValueKeys;
  std::vector<std::string> MismatchKeys;
};
TRecordColumns RecordColumns(const std::vector<TReadRecord>& records);

// The CSV header's names, and a record's row, one field per name.
std::vector<std::string> RecordCsvHeader(const TRecordColumns& columns);
std::string RecordCsvLine(const TReadRecord& record, const TRecordColumns& columns);

// Runs the command, "-" reading `in`; returns the exit status.
int RunRecords(const TCliOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace dtu::cli
