#pragma once
// dtuctl records: a station's log read back, as a summary or as CSV.
#include <iosfwd>
#include <vector>
#include <string>

#include "cli/CliOptions.h"
#include "cli/RecordReader.h"

namespace dtu::cli {

// The CSV columns, one field per column of RecordCsvRow.
std::vector<std::string> RecordCsvHeader();
std::vector<std::string> RecordCsvRow(const TReadRecord& record);

// Runs the command; returns the exit status.
int RunRecords(const TCliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace dtu::cli
