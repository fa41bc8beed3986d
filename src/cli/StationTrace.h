#pragma once
// What every record of one station run shares, fixed at its start: the
// tool's version, the host, the station and its operator, and the hashes of
// the files every unit gets. The records tell from it later which tool and
// which files made a unit what it is.
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "cli/StationRecord.h"

namespace dtu::cli {

struct TStationTrace {
  std::string ToolVersion;
  std::string Host;  // empty when the system names none
  std::string StationId;
  std::string Operator;
  std::string ConfigSha256;
  // Empty until the station has such a file: hashed from its bytes as
  // read at start, with Sha256Hex, where its option is taken.
  std::string ValuesSha256;
  std::string ImageSha256;
};

// The trace of a station run with `options` whose configuration file held
// `configBytes` when it was read.
TStationTrace StationTrace(const TCliOptions& options, std::string_view configBytes);

// Copies the trace into a unit's record.
void Stamp(const TStationTrace& trace, TUnitRecord& record);

// "station ST-1, operator Li": for the operator's terminal, its control
// characters escaped; empty when neither was given.
std::string StationLine(const TStationTrace& trace);

// The host's name, empty when it has none (posix/, win32/).
std::string HostName();

}  // namespace dtu::cli
