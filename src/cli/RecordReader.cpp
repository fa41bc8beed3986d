/*
 * Reads station records back. Bytes arrive in chunks of any size and TRecordLines splits them into
 * numbered lines. Each line goes to ParseRecordLine, which needs a JSON object with integer
 * "unit", a known "result", a "start" that ParseRecordTime accepts, and a text "port". Parsed
 * records go to the record callback and every other line goes to skipped with a reason.
 * ReadRecords feeds the splitter from a regular file and ReadRecordStream from a stream. Both call
 * End only after reading succeeds, so an unterminated last line is reported as skipped.
 */
#include "cli/RecordReader.h"

#include <cerrno>
#include <charconv>
#include <istream>
#include <ctime>

#include <nlohmann/json.hpp>

#include "cli/JsonFromFile.h"
#include "session/AwaitedAnswer.h"
#include "support/CivilTime.h"

namespace dtu::cli {
namespace {

using nlohmann::json;

// The step whose refusals fail nothing: a module answers one of IMEI and MEID.
constexpr char kIdentityStep[] = "identity";

// A missing or null field gives empty text and a string is returned as is. Any other value gives
// its compact JSON text, with invalid UTF-8 replaced rather than thrown: 12.5 gives "12.5".
std::string Text(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  return found->dump(-1, ' ', false, json::error_handler_t::replace);
}

// A true that is there; anything else, or nothing, is false.
bool Flag(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// The whole text must be consumed, so "09" parses as 9 but "9 " and "" fail.
bool Number(std::string_view text, int& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

// Checks the punctuation at its fixed positions before reading the numbers, so a text of any other
// length or layout fails without parsing.
bool ParseRecordTime(std::string_view text, std::int64_t& ms) {
  // 2025-03-07T14:05:09.042+08:00
  if (text.size() != 29 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || (text[23] != '+' && text[23] != '-') || text[26] != ':')
    return false;
  int year, month, day, hour, minute, second, millis, offsetHours, offsetMinutes;
  if (!Number(text.substr(0, 4), year) || !Number(text.substr(5, 2), month) || !Number(text.substr(8, 2), day) ||
      !Number(text.substr(11, 2), hour) || !Number(text.substr(14, 2), minute) ||
      !Number(text.substr(17, 2), second) || !Number(text.substr(20, 3), millis) ||
      !Number(text.substr(24, 2), offsetHours) || !Number(text.substr(27, 2), offsetMinutes))
    return false;
  // Seconds may be 60 for a leap second; the day is not checked against the month's length.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
      offsetHours > 23 || offsetMinutes > 59)
    return false;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // The offset in seconds, signed by the character at 23: "+08:00" gives 28800 and "-05:30" gives
  // -19800.
  const std::int64_t offset = (offsetHours * 60 + offsetMinutes) * 60 * (text[23] == '-' ? -1 : 1);
  // The fields are read as if they were UTC and the offset is then subtracted: 14:05:09.042+08:00
  // becomes 06:05:09 UTC, times 1000, plus 42.
  ms = (UtcSecondsOf(utc) - offset) * 1000 + millis;
  return true;
}

bool ParseRecordLine(std::string_view line, TReadRecord& r) {
  const json j = JsonFromFile(line);
  if (j.is_discarded() || !j.is_object()) return false;
  const auto unit = j.find("unit");
  const auto result = j.find("result");
  const auto start = j.find("start");
  const auto port = j.find("port");
  if (unit == j.end() || !unit->is_number_integer()) return false;
  if (result == j.end() || !result->is_string()) return false;
  if (start == j.end() || !start->is_string()) return false;
  if (port == j.end() || !port->is_string()) return false;
  // The record is cleared before it is filled, because the same object is reused line after line
  // and no field may carry over; on a later false it is left partly filled.
  r = TReadRecord{};
  r.Result = result->get<std::string>();
  if (r.Result != "pass" && r.Result != "fail" && r.Result != "error") return false;
  r.Start = start->get<std::string>();
  if (!ParseRecordTime(r.Start, r.StartMs)) return false;
  // The unit keeps its JSON text, so 3 becomes "3".
  r.Unit = unit->dump();
  r.Port = port->get<std::string>();
  r.RecordId = Text(j, "record_id");
  r.End = Text(j, "end");
  r.Seconds = Text(j, "seconds");
  r.ById = Text(j, "by_id");
  r.Sn = Text(j, "sn");
  r.Imei = Text(j, "imei");
  r.Iccid = Text(j, "iccid");
  r.Meid = Text(j, "meid");
  r.Firmware = Text(j, "firmware");
  r.Step = Text(j, "step");
  r.Reason = Text(j, "reason");
  r.Interrupted = Flag(j, "interrupted");
  r.PortBusy = Flag(j, "port_busy");
  if (const auto mismatches = j.find("mismatches"); mismatches != j.end() && mismatches->is_array())
    for (const json& m : *mismatches)
      if (m.is_object()) {
        // Each object element adds one entry to both lists, so MismatchedKeys and Mismatches stay
        // the same length and order.
        r.MismatchedKeys.push_back(Text(m, "key"));
        r.Mismatches.push_back({Text(m, "key"), Text(m, "wanted"), Text(m, "got")});
      }
  if (const auto errors = j.find("errors"); errors != j.end() && errors->is_array())
    for (const json& e : *errors) {
      if (!e.is_object()) continue;
      r.Errors.push_back({Text(e, "step"), Text(e, "sent"), Text(e, "reply")});
      // Identity-step errors stay in Errors but never name a refused key.
      if (r.Errors.back().Step == kIdentityStep) continue;
      const std::string& sent = r.Errors.back().Sent;
      const std::string_view name = AtLineName(sent);
      // The key is the AT line's name when AtLineName finds one, such as HEARTTM from
      // "AT+HEARTTM=60", and otherwise the whole sent text.
      r.RefusedKeys.emplace_back(name.empty() ? std::string_view(sent) : name);
    }
  if (const auto values = j.find("values"); values != j.end() && values->is_object())
    for (const auto& [key, value] : values->items())
      r.Values.emplace_back(key, value.is_string() ? value.get<std::string>() : Text(*values, key.c_str()));
  if (const auto firmware = j.find("firmware_step"); firmware != j.end() && firmware->is_object()) {
    r.FirmwareBefore = Text(*firmware, "before");
    r.FirmwareAfter = Text(*firmware, "after");
  }
  r.ToolVersion = Text(j, "tool_version");
  r.Host = Text(j, "host");
  r.StationId = Text(j, "station_id");
  r.Operator = Text(j, "operator");
  r.Retest = Flag(j, "retest");
  r.Transcript = Text(j, "transcript");
  return true;
}

namespace {

constexpr std::string_view kNoRecord = "is not a whole record";

std::string TooDeep() {
  return "nests arrays and objects more than " + std::to_string(kJsonNestingLimit) + " levels deep, as no record does";
}

// Splits what is read into lines: each whole line a record or a skipped
// line, a last one without its line end skipped.
class TRecordLines {
 public:
  TRecordLines(const std::function<void(const TReadRecord&)>& record, const TSkippedLine& skipped)
      : record_(record), skipped_(skipped) {}

  // A line split across chunks is collected in pending_: the chunks "ab" and "c\nd" give the line
  // "abc" and leave "d" pending.
  void Take(std::string_view chunk) {
    for (std::size_t lf; (lf = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(lf + 1)) {
      if (pending_.empty()) {
        Line(chunk.substr(0, lf));
      } else {
        pending_.append(chunk.substr(0, lf));
        Line(pending_);
        pending_.clear();
      }
    }
    pending_.append(chunk);
  }

  // Cut short: whatever it holds, the writer did not finish it.
  void End() {
    // Unfinished bytes count as one more line, numbered after the last whole one.
    if (!pending_.empty()) skipped_(++number_, kNoRecord);
  }

 private:
  // NestedTooDeep is asked only after parsing fails, to give the more precise reason.
  void Line(std::string_view line) {
    ++number_;
    if (ParseRecordLine(line, read_)) record_(read_);
    else if (NestedTooDeep(line)) skipped_(number_, TooDeep());
    else skipped_(number_, kNoRecord);
  }

  // The callbacks are held by reference, so a TRecordLines must not outlive them; here each one
  // lives only within the reading function's call.
  const std::function<void(const TReadRecord&)>& record_;
  const TSkippedLine& skipped_;
  std::size_t number_ = 0;
  std::string pending_;  // a line whose end has not been read yet
  TReadRecord read_;
};

}  // namespace

TFileFailure ReadRecords(const std::string& path, const std::function<void(const TReadRecord&)>& record,
                         const TSkippedLine& skipped) {
  TRecordLines lines(record, skipped);
  // On a read failure End is not called, so a partial last line is not reported as skipped as
  // well.
  const TFileFailure failure = ReadRegularFileInPieces(path, [&](std::string_view chunk) { lines.Take(chunk); });
  if (failure) return failure;
  lines.End();
  return {};
}

TFileFailure ReadRecordStream(std::istream& in, const std::function<void(const TReadRecord&)>& record,
                              const TSkippedLine& skipped) {
  TRecordLines lines(record, skipped);
  char buffer[65536];
  // The last read comes up short and sets eof or fail, but gcount still counts its bytes, so they
  // are taken before the loop ends.
  while (in) {
    in.read(buffer, sizeof buffer);
    lines.Take(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
  }
  // Only bad() means a read error; reaching the end of the stream sets eof and fail, which are not
  // errors here.
  if (in.bad()) return {EIO, "a read error"};
  lines.End();
  return {};
}

}  // namespace dtu::cli
