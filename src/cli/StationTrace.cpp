/*
 * Fills the run-wide trace once at start and copies it into each unit's record. StationTrace
 * leaves the values and image hashes empty, so they must be set on the trace before Stamp is
 * called; Stamp copies the trace as it stands, and records stamped earlier keep empty hashes.
 */
#include "cli/StationTrace.h"

#include "support/ControlEscape.h"
#include "support/Sha256.h"
#include "support/Version.h"

namespace dtu::cli {

TStationTrace StationTrace(const TCliOptions& options, std::string_view configBytes) {
  TStationTrace trace;
  trace.ToolVersion = FileVersionText();  // the number --version prints
  trace.Host = HostName();
  trace.StationId = options.StationId;
  trace.Operator = options.Operator;
  trace.ConfigSha256 = Sha256Hex(configBytes);
  return trace;
}

void Stamp(const TStationTrace& trace, TUnitRecord& record) {
  record.ToolVersion = trace.ToolVersion;
  record.Host = trace.Host;
  record.StationId = trace.StationId;
  record.Operator = trace.Operator;
  record.ConfigSha256 = trace.ConfigSha256;
  record.ValuesSha256 = trace.ValuesSha256;
  record.ImageSha256 = trace.ImageSha256;
}

std::string StationLine(const TStationTrace& trace) {
  std::string line;
  // For example, StationId "ST-1" alone gives "station ST-1", and Operator "Li" alone gives
  // "operator Li".
  if (!trace.StationId.empty()) line = "station " + EscapeForLine(trace.StationId);
  if (!trace.Operator.empty()) line += (line.empty() ? "operator " : ", operator ") + EscapeForLine(trace.Operator);
  return line;
}

}  // namespace dtu::cli
