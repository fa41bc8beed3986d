#pragma once
// The record a station keeps of each module: one JSON object on one line,
// for traceability (which unit got what, when, with what result). The
// command password's values never appear in it.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/PortSession.h"
#include "cli/Verification.h"

namespace dtu::cli {

enum class TUnitResult { Pass, Fail, Error };

// An "+ERR:" answer and the step it came in.
struct TStepError {
  std::string Step;
  TErrorReply Error;
};

// The firmware step of a station given an image.
struct TFirmwareRecord {
  std::string Before;   // the version the application reported first; empty from a boot loader
  std::string After;    // the version after the step
  bool Skipped = false; // the module already ran the version
  double TransferSeconds = 0;
  int BlocksResent = 0;
};

struct TUnitRecord {
  int Unit = 0;  // counts the units of one station run from 1
  std::string RecordId;  // the unit's name across runs and stations (RecordId.h); empty is null
  std::chrono::system_clock::time_point Start;
  std::chrono::system_clock::time_point End;
  std::string Port;
  std::string ById;
  std::string Config;  // the configuration file
  // As the module answered (GBK); empty when it did not.
  std::string Firmware;
  std::string Hardware;
  std::string Sn;
  std::string Iccid;
  std::string Imei;
  std::string Meid;

  TUnitResult Result = TUnitResult::Error;
  std::string Step;    // where an error happened
  std::string Reason;  // why, in English
  bool Interrupted = false;
  bool PortBusy = false;  // another program held the port: the module was never reached
  std::vector<TMismatch> Mismatches;
  std::vector<std::string> NotVerified;
  std::vector<TStepError> Errors;
  bool SavedDefault = false;
  bool Restarted = false;
  std::optional<TFirmwareRecord> FirmwareStep;  // only with a firmware image

  // Which tool made the record, where, at which station and for whom: the
  // same for every unit of a station run. As given (UTF-8); empty is null.
  std::string ToolVersion;
  std::string Host;
  std::string StationId;
  std::string Operator;
  // The SHA-256 (lower-case hex) of the files the unit got, as the station
  // read them at its start; empty (null) when it had no such file.
  std::string ConfigSha256;
  std::string ValuesSha256;  // the per-unit values file
  std::string ImageSha256;   // the firmware image
  // The values file's row the unit got: its keys and values as the file
  // has them (GBK); none without one. Secret values are masked in the line.
  std::optional<std::vector<std::pair<std::string, std::string>>> Values;
  std::string ValuesFile;  // --values; empty without
  bool Retest = false;  // provisioned although its row's unit passed before (--retest)
  // The first pass of its identity in a run without values, which never got
  // the row ("record ... at station ST-7, 2026-... in LOG"); empty (null) when none.
  std::string PassedWithoutValues;
  // The unit's dialogue (--transcripts): the file when it was written whole,
  // else why it was not; both empty (null) without --transcripts.
  std::string Transcript;
  std::string TranscriptFailure;
  // The keys of the configuration the set script left out on purpose
  // (--basic-only, a group switched off), with their reasons.
  std::vector<TNotSent> NotSent;
};

// "pass", "fail", "error".
const char* ResultName(TUnitResult result);

// The record as one line of JSON, ending in a line feed.
std::string RecordLine(const TUnitRecord& record);

// An "AT+NAME=value" line as a record may show it: without its line end,
// and without the value when NAME is the command password.
std::string RecordedLine(std::string_view gbk);
// The "+ERR:" answer of an error block alone: the echo in front of it may
// hold a value that must not be shown.
std::string ErrorAnswer(std::string_view gbk);

// A moment in local time, ISO 8601 with milliseconds and the UTC offset:
// "2025-03-07T14:05:09.042+08:00".
std::string LocalTimeText(std::chrono::system_clock::time_point when);

}  // namespace dtu::cli
