/*
 * Turns one unit's record into a single JSON line. Module answers arrive as GBK and are converted
 * to UTF-8 on the way out, while the station's own texts are already UTF-8 and are quoted as they
 * are. Values under keys that IsSecret accepts are masked, both in the values row and in the
 * echoed command lines. The other helpers here are public so that other writers can mask or trim
 * text the same way.
 */
#include "cli/StationRecord.h"

#include <cstdio>
#include <ctime>

#include "cli/JsonText.h"
#include "support/Gbk.h"
#include "support/LocalTime.h"
#include "vocab/ParameterTable.h"

namespace dtu::cli {
namespace {

// Module text is GBK, and JSON needs UTF-8, so it is converted before quoting.
std::string Json(std::string_view gbk) { return JsonString(GbkToUtf8(gbk)); }

// A value the module may not have given: null then.
std::string JsonOrNull(std::string_view gbk) { return gbk.empty() ? "null" : Json(gbk); }

// A text of the station's own (UTF-8, as given), null when empty.
std::string TextOrNull(std::string_view utf8) { return utf8.empty() ? "null" : JsonString(utf8); }

// Only CR and LF are stripped, from both ends; spaces and tabs stay as the module sent them.
std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
  return text;
}

}  // namespace

// Returns the fixed JSON word for each of the three results.
const char* ResultName(TUnitResult result) {
  switch (result) {
    case TUnitResult::Pass: return "pass";
    case TUnitResult::Fail: return "fail";
    case TUnitResult::Error: return "error";
  }
  // Reached only by a value outside the three enumerators, which then counts as an error rather
  // than a pass.
  return "error";
}

// For example, "AT+KEY=abc\r\n" becomes "AT+KEY=(hidden)" when IsSecret("KEY") holds, and
// "AT+KEY=abc" otherwise.
std::string RecordedLine(std::string_view gbk) {
  const std::string_view line = WithoutLineEnd(gbk);
  const std::size_t equals = line.find('=');
  // The name is the text between "AT+" and the first '='. Lines without '=' or without the "AT+"
  // prefix are kept whole.
  if (line.starts_with("AT+") && equals != std::string_view::npos &&
      IsSecret(line.substr(3, equals - 3)))
    return std::string(line.substr(0, equals + 1)) + "(hidden)";
  return std::string(line);
}

// For example, "AT+KEY=abc\r\n+ERR:5\r\n" gives "+ERR:5", which drops the echoed value. Text
// without "+ERR:" is returned whole, apart from line ends at either end.
std::string ErrorAnswer(std::string_view gbk) {
  const std::size_t at = gbk.find("+ERR:");
  if (at == std::string_view::npos) return std::string(WithoutLineEnd(gbk));
  const std::string_view rest = gbk.substr(at);
  return std::string(rest.substr(0, rest.find_first_of("\r\n")));
}

// Builds the text from the date, the milliseconds and the offset, each taken separately.
std::string LocalTimeText(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
  // The remainder is negative for moments before the epoch, for example -500 for -1500 ms, so it
  // is moved into 0..999.
  if (millis < 0) millis += 1000;
  const TLocalTime local = LocalTimeAt(seconds);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local.Fields);
  // The offset is converted to whole minutes and then split. For example, 28800 s gives 480 min,
  // shown as "+08:00", and -12600 s gives -210 min, shown as "-03:30".
  const long offset = local.OffsetSeconds / 60;
  const long hours = (offset < 0 ? -offset : offset) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s.%03d%c%02ld:%02ld", date, static_cast<int>(millis), offset < 0 ? '-' : '+',
                hours, (offset < 0 ? -offset : offset) % 60);
  return text;
}

// The keys are written in a fixed order, and each optional field becomes null when it is empty.
std::string RecordLine(const TUnitRecord& r) {
  const double seconds = std::chrono::duration<double>(r.End - r.Start).count();
  char duration[32];
  // A stepped wall clock can put End before Start, so the duration is clamped to 0.000 rather than
  // going negative.
  std::snprintf(duration, sizeof duration, "%.3f", seconds < 0 ? 0.0 : seconds);
  std::string out = "{\"unit\":" + std::to_string(r.Unit);
  out += ",\"record_id\":" + TextOrNull(r.RecordId);
  out += ",\"start\":" + JsonString(LocalTimeText(r.Start));
  out += ",\"end\":" + JsonString(LocalTimeText(r.End));
  out += ",\"seconds\":";
  out += duration;
  out += ",\"port\":" + JsonString(r.Port);
  out += ",\"by_id\":" + (r.ById.empty() ? std::string("null") : JsonString(r.ById));
  out += ",\"config\":" + JsonString(r.Config);
  out += ",\"firmware\":" + JsonOrNull(r.Firmware);
  out += ",\"hardware\":" + JsonOrNull(r.Hardware);
  out += ",\"sn\":" + JsonOrNull(r.Sn);
  out += ",\"iccid\":" + JsonOrNull(r.Iccid);
  out += ",\"imei\":" + JsonOrNull(r.Imei);
  out += ",\"meid\":" + JsonOrNull(r.Meid);
  out += ",\"result\":\"";
  out += ResultName(r.Result);
  out += "\",\"step\":" + (r.Step.empty() ? std::string("null") : JsonString(r.Step));
  out += ",\"reason\":" + (r.Reason.empty() ? std::string("null") : JsonString(r.Reason));
  out += ",\"interrupted\":";
  out += r.Interrupted ? "true" : "false";
  out += ",\"port_busy\":";
  out += r.PortBusy ? "true" : "false";
  out += ",\"mismatches\":" + MismatchesJson(r.Mismatches);
  out += ",\"not_verified\":[";
  for (std::size_t i = 0; i < r.NotVerified.size(); ++i) {
    if (i > 0) out += ',';
    out += JsonString(r.NotVerified[i]);
  }
  out += "],\"errors\":[";
  for (std::size_t i = 0; i < r.Errors.size(); ++i) {
    const TStepError& e = r.Errors[i];
    if (i > 0) out += ',';
    out += "{\"step\":" + JsonString(e.Step);
    // The sent line and the reply go through RecordedLine and ErrorAnswer, so a secret value is
    // hidden in both.
    out += ",\"sent\":" + Json(RecordedLine(e.Error.Sent));
    out += ",\"reply\":" + Json(ErrorAnswer(e.Error.Reply)) + '}';
  }
  out += "],\"saved_default\":";
  out += r.SavedDefault ? "true" : "false";
  out += ",\"restarted\":";
  out += r.Restarted ? "true" : "false";
  out += ",\"firmware_step\":";
  if (r.FirmwareStep) {
    const TFirmwareRecord& f = *r.FirmwareStep;
    char transfer[32];
    std::snprintf(transfer, sizeof transfer, "%.3f", f.TransferSeconds);
    out += "{\"before\":" + JsonOrNull(f.Before);
    out += ",\"after\":" + JsonOrNull(f.After);
    out += ",\"skipped\":";
    out += f.Skipped ? "true" : "false";
    out += ",\"transfer_seconds\":";
    out += transfer;
    out += ",\"blocks_resent\":" + std::to_string(f.BlocksResent) + '}';
  } else {
    out += "null";
  }
  out += ",\"tool_version\":" + TextOrNull(r.ToolVersion);
  out += ",\"host\":" + TextOrNull(r.Host);
  out += ",\"station_id\":" + TextOrNull(r.StationId);
  out += ",\"operator\":" + TextOrNull(r.Operator);
  out += ",\"config_sha256\":" + TextOrNull(r.ConfigSha256);
  out += ",\"values_sha256\":" + TextOrNull(r.ValuesSha256);
  out += ",\"image_sha256\":" + TextOrNull(r.ImageSha256);
  out += ",\"values\":";
  // With no values file the key is null; a row that is present but empty gives {}.
  if (!r.Values) {
    out += "null";
  } else {
    out += '{';
    for (std::size_t i = 0; i < r.Values->size(); ++i) {
      const auto& [key, value] = (*r.Values)[i];
      if (i > 0) out += ',';
      // Keys are always shown, while values under keys that IsSecret accepts are replaced by
      // "***".
      out += Json(key) + ':' + (IsSecret(key) ? std::string("\"***\"") : Json(value));
    }
    out += '}';
  }
  out += ",\"values_file\":" + (r.ValuesFile.empty() ? std::string("null") : JsonString(r.ValuesFile));
  out += ",\"retest\":";
  out += r.Retest ? "true" : "false";
  out += ",\"passed_without_values\":" + TextOrNull(r.PassedWithoutValues);
  out += ",\"transcript\":" + TextOrNull(r.Transcript);
  out += ",\"transcript_error\":" + TextOrNull(r.TranscriptFailure);
  out += ",\"not_sent\":" + NotSentJson(r.NotSent);
  // The closing line feed makes each record exactly one line of the log.
  out += "}\n";
  return out;
}

}  // namespace dtu::cli
