#pragma once
// The station's records read back from its log, one JSON object a line,
// for `dtuctl records`. A line that is no whole record (the last one, cut
// short by a crash; one nested too deep to read; anything else that is not
// a record) is handed over by its number and skipped.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/RegularFile.h"

namespace dtu::cli {

struct TReadMismatch {
  std::string Key;
  std::string Wanted;
  std::string Got;  // empty too when the query gave no value
};

struct TReadError {
  std::string Step;
  std::string Sent;
  std::string Reply;  // "+ERR:3"
};

// A record as read: every text as the file has it (UTF-8); a field that is
// null or missing is empty, a number or other JSON value its JSON text.
struct TReadRecord {
  std::string Unit;
  std::string RecordId;  // empty in a log from before the ids
  std::string Start;
  std::int64_t StartMs = 0;  // the start as milliseconds since the epoch, UTC
  std::string End;
  std::string Seconds;
  std::string Port;
  std::string ById;
  std::string Sn;
  std::string Imei;
  std::string Iccid;
  std::string Meid;
  std::string Firmware;
  std::string Result;  // pass, fail or error
  std::string Step;
  std::string Reason;
  bool Interrupted = false;
  bool PortBusy = false;  // the port was held by another program: the module was never reached
  std::vector<std::string> MismatchedKeys;  // in the record's order
  std::vector<TReadMismatch> Mismatches;    // the same, with what was wanted and got
  // The names of the lines the module refused ("AT+HEARTTM=60" gives
  // HEARTTM), but those of the identity step, which fail nothing.
  std::vector<std::string> RefusedKeys;
  std::vector<TReadError> Errors;  // every "+ERR" answer, in the record's order
  // The values file's row the unit got ("values"), in the record's order.
  std::vector<std::pair<std::string, std::string>> Values;
  std::string FirmwareBefore;  // firmware_step's "before" and "after"
  std::string FirmwareAfter;
  std::string ToolVersion;
  std::string Host;
  std::string StationId;
  std::string Operator;
  bool Retest = false;     // false when the record does not say
  std::string Transcript;  // the unit's dialogue file; empty without one
};

// The record one line holds, or false when it is none: no JSON object (or
// one nested too deep to read, JsonFromFile.h), or without an integer
// "unit", a "result" of pass, fail or error, a "start" time as the station
// writes it, or a "port" text.
bool ParseRecordLine(std::string_view line, TReadRecord& record);

// "2025-03-07T14:05:09.042+08:00" as milliseconds since the epoch (UTC), or
// false when the text is not in that form.
bool ParseRecordTime(std::string_view text, std::int64_t& ms);

// A line that is no record: its number (from 1) and why, after "line N "
// ("is not a whole record").
using TSkippedLine = std::function<void(std::size_t line, std::string_view why)>;

// Reads the file at `path` line by line: `record` gets each record, `skipped`
// each line that is none, among them a last line without its line end.
// Only a regular file is read. Fails when the file cannot be opened or read.
TFileFailure ReadRecords(const std::string& path, const std::function<void(const TReadRecord&)>& record,
                         const TSkippedLine& skipped);

// The same for a stream (standard input), read to its end.
TFileFailure ReadRecordStream(std::istream& in, const std::function<void(const TReadRecord&)>& record,
                              const TSkippedLine& skipped);

}  // namespace dtu::cli
