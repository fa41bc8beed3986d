// dtuctl records as a process on real files: the summary of hand-written
// records, their CSV with values that would break a row or run as a
// formula, lines that are no whole record, and files that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CtlProcess.h"

namespace dtu::cli::test {
namespace {

using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;

// A record as the station writes it; `fields` replace or add fields (JSON
// text after the key), in the station's order where they replace.
std::string Record(int unit, const std::string& start, const std::string& result,
                   const std::vector<std::pair<std::string, std::string>>& fields) {
  // Defaults in the station's field order. `end` repeats `start`, and unit N gets sn "SN-N" and
  // port "/rig/slotN". Every value is raw JSON text, so a string must arrive already quoted;
  // "null" stays null.
  std::vector<std::pair<std::string, std::string>> all = {
      {"unit", std::to_string(unit)},
      {"start", "\"" + start + "\""},
      {"end", "\"" + start + "\""},
      {"seconds", "12.345"},
      {"port", "\"/rig/slot" + std::to_string(unit) + "\""},
      {"by_id", "null"},
      {"config", "\"line.ini\""},
      {"firmware", "\"V2.2.6\""},
      {"hardware", "\"V2.4.0\""},
      {"sn", "\"SN-" + std::to_string(unit) + "\""},
      {"iccid", "\"89860117851054123456\""},
      {"imei", "\"868323021234567\""},
      {"meid", "null"},
      {"result", "\"" + result + "\""},
      {"step", "null"},
      {"reason", "null"},
      {"interrupted", "false"},
      {"mismatches", "[]"},
      {"not_verified", "[]"},
      {"errors", "[]"},
      {"saved_default", "false"},
      {"restarted", "false"},
      {"tool_version", "\"1.0.0.1\""},
      {"host", "\"line7-pc\""},
      {"station_id", "\"ST-7\""},
      {"operator", "null"},
      {"config_sha256", "\"" + std::string(64, 'c') + "\""},
      {"values_sha256", "null"},
      {"image_sha256", "null"},
  };
  // Each override sets the value of every default with the same key. A key with no default, such
  // as port_busy or record_id, is appended after the defaults in the order given. Duplicate keys
  // in `fields` are applied in turn, so the last one wins.
  for (const auto& [key, value] : fields) {
    bool replaced = false;
    for (auto& field : all)
      if (field.first == key) field.second = value, replaced = true;
    if (!replaced) all.emplace_back(key, value);
  }
  // `line.size() > 1` is true once anything follows the "{", so a comma goes before every pair but
  // the first. The closing "}\n" makes each record one JSONL line.
  std::string line = "{";
  for (const auto& [key, value] : all) line += (line.size() > 1 ? "," : "") + ("\"" + key + "\":") + value;
  return line + "}\n";
}

// The shift of a line: side by side, so the records are not in start order;
// one station wrote its times in UTC.
std::string Shift() {
  // Start times are out of order on purpose. Unit 2 (07:59:59.5 +08:00) starts before unit 1
  // (08:00 +08:00). Unit 3's 00:00:30 UTC equals 08:00:30 +08:00, which makes it the latest of the
  // six even though its text sorts first.
  return Record(1, "2025-03-07T08:00:00.000+08:00", "pass",
                {{"sn", "\"GOOD\""}, {"errors", R"([{"step":"identity","sent":"AT+MEID?","reply":"+ERR:3"}])"}}) +
         Record(2, "2025-03-07T07:59:59.500+08:00", "fail",
                {{"sn", "\"REFUSING\""},
                 {"reason", "\"1 value refused (HEARTTM), 2 mismatches (HEARTTM, UARTFT)\""},
                 {"mismatches", R"([{"key":"HEARTTM","wanted":"60","got":null},{"key":"UARTFT","wanted":"100","got":"101"}])"},
                 {"errors", R"([{"step":"identity","sent":"AT+IMEI?","reply":"+ERR:3"},)"
                            R"({"step":"apply","sent":"AT+HEARTTM=60","reply":"+ERR:6"},)"
                            R"({"step":"verify","sent":"AT+HEARTTM?","reply":"+ERR:6"}])"}}) +
         Record(3, "2025-03-07T00:00:30.000+00:00", "error",
                {{"sn", "\"PULLED\""},
                 {"step", "\"apply\""},
                 {"reason", "\"the device went away\""},
                 {"errors", R"([{"step":"apply","sent":"AT+UARTFT=100","reply":"+ERR:5"}])"}}) +
         Record(4, "2025-03-07T08:00:10.000+08:00", "error",
                {{"sn", "null"}, {"step", "\"identity\""}, {"reason", "\"interrupted\""}, {"interrupted", "true"}}) +
         Record(5, "2025-03-07T08:00:20.000+08:00", "fail",
                {{"reason", "\"saving the user default was refused\""},
                 {"errors", R"([{"step":"save-default","sent":"AT+CFGTF","reply":"+ERR:1"}])"}}) +
         Record(6, "2025-03-07T08:00:25.000+08:00", "fail",
                {{"reason", "\"1 mismatch (HEARTTM)\""},
                 {"mismatches", R"([{"key":"HEARTTM","wanted":"60","got":"61"}])"}});
}

// Reads the six-record shift, then checks that text from a record reaches the terminal escaped,
// then summarizes an empty file.
TEST(RecordsCommand, SummaryCountsGroupsAndFindsTheFirstAndLastUnit) {
  TempDir dir;
  const std::string log = dir.File("units.jsonl");
  WriteFileBytes(log, Shift());
  // RunCtl runs dtuctl in `dir` with these arguments and returns its exit code, stdout and stderr.
  const CtlResult run = RunCtl(dir, {"records", log});
  // A successful summary exits 0 and writes nothing to stderr; streaming `run.err` on failure
  // shows why.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Counts of the six records: 1 pass, failed units 2, 5 and 6, error unit 3, and interrupted unit
  // 4. Unit 4's result is "error" but it is counted only as interrupted. Pass rate 1 of 5 = 20.0%.
  // Steps come from step, errors or mismatches: apply 2 (REFUSING, PULLED), save-default 1, verify
  // 1. Keys come from mismatches and error commands: HEARTTM 2 (units 2, 6), UARTFT 2 (units 2,
  // 3), CFGTF 1. Unit 1's identity error is not a failure. The never-passed list is in start order
  // 2, 5, 6, 3. The hours keep each record's own offset.
  EXPECT_EQ(run.out,
            "records:      6\n"
            "passed:       1\n"
            "failed:       3\n"
            "errors:       1\n"
            "interrupted:  1\n"
            "pass rate:    20.0%\n"  // of the records not interrupted
            "failures by step:\n"
            "  apply         2\n"  // REFUSING: a value refused while set, whatever the verification found
            "  save-default  1\n"
            "  verify        1\n"
            "failures by key:\n"
            "  HEARTTM  2\n"
            "  UARTFT   2\n"
            "  CFGTF    1\n"
            "first unit:   2  2025-03-07T07:59:59.500+08:00  SN REFUSING  /rig/slot2\n"
            "last unit:    3  2025-03-07T00:00:30.000+00:00  SN PULLED  /rig/slot3\n"
            "units:             6\n"
            "first-pass yield:  20.0% (1 of 5)\n"
            "final results:     1 passed, 3 failed, 1 errors, 1 interrupted\n"
            "failed, never passed:\n"
            "  SN REFUSING  apply: 1 value refused (HEARTTM), 2 mismatches (HEARTTM, UARTFT)  "
            "(unit 2, 2025-03-07T07:59:59.500+08:00, /rig/slot2)\n"
            "  SN SN-5  save-default: saving the user default was refused  (unit 5, 2025-03-07T08:00:20.000+08:00, "
            "/rig/slot5)\n"
            "  SN SN-6  verify: 1 mismatch (HEARTTM)  (unit 6, 2025-03-07T08:00:25.000+08:00, /rig/slot6)\n"
            "  SN PULLED  apply: the device went away  (unit 3, 2025-03-07T00:00:30.000+00:00, /rig/slot3)\n"
            "per hour:\n"
            "  2025-03-07 07:00 +08:00  1 record: 0 passed, 1 failed, 0 errors, 0 interrupted\n"
            "  2025-03-07 00:00 +00:00  1 record: 0 passed, 0 failed, 1 errors, 0 interrupted\n"
            "  2025-03-07 08:00 +08:00  4 records: 1 passed, 2 failed, 0 errors, 1 interrupted\n");

  // Texts from the file reach the terminal escaped.
  WriteFileBytes(dir.File("odd.jsonl"),
                 Record(1, "2025-03-07T08:00:00.000+08:00", "error",
                        {{"sn", R"("\u001b[2J")"}, {"port", R"("/rig/a\nb")"}, {"step", R"("\u001b]0;x\u0007")"},
                         {"mismatches", R"([{"key":"K\r"}])"}}));
  // Each field here holds an ESC, BEL, CR or LF. The summary must print them as \xNN, \r or \n
  // escapes and never as the raw bytes.
  const CtlResult odd = RunCtl(dir, {"records", dir.File("odd.jsonl")});
  EXPECT_EQ(odd.exitCode, 0) << odd.err;
  // FreeOfControls is a shared test helper; the `false` argument is passed as the other tests pass
  // it.
  EXPECT_TRUE(FreeOfControls(odd.out, false)) << odd.out;
  // The escaped step shows up as a "failures by step" row, because the record's result is "error".
  EXPECT_NE(odd.out.find("  \\x1b]0;x\\x07  1\n"), std::string::npos) << odd.out;
  EXPECT_NE(odd.out.find("  K\\r  1\n"), std::string::npos) << odd.out;
  // The sn and the port with an embedded newline both stay on the one "last unit" line.
  EXPECT_NE(odd.out.find("SN \\x1b[2J  /rig/a\\nb\n"), std::string::npos) << odd.out;

  // Nothing recorded yet: a summary of nothing.
  WriteFileBytes(dir.File("empty.jsonl"), "");
  // An empty file is not an error: it exits 0 with every count at zero.
  const CtlResult empty = RunCtl(dir, {"records", dir.File("empty.jsonl")});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.err, "");
  // Rates with no denominator print "-" instead of a division by zero, and empty lists print
  // "none".
  EXPECT_EQ(empty.out,
            "records:      0\npassed:       0\nfailed:       0\nerrors:       0\ninterrupted:  0\n"
            "pass rate:    -\nfailures by step: none\nfailures by key: none\n"
            "first unit:   none\nlast unit:    none\n"
            "units:             0\nfirst-pass yield:  -\n"
            "final results:     0 passed, 0 failed, 0 errors, 0 interrupted\n"
            "failed, never passed: none\nper hour: none\n");
}

// A port another program held: the module behind it was never reached, so
// such a record is neither a failure nor a unit, and is counted apart.
TEST(RecordsCommand, ARecordOfAPortInUseByAnotherProgramIsNoFailedUnit) {
  TempDir dir;
  // A record of a busy port: result "error", step "open", no identity fields, and port_busy true.
  // The reason names the port's slot, e.g. "/rig/slot2" for unit 2.
  const auto busy = [](int unit, const std::string& start) {
    return Record(unit, start, "error",
                  {{"firmware", "null"}, {"hardware", "null"}, {"sn", "null"}, {"iccid", "null"}, {"imei", "null"},
                   {"step", "\"open\""},
                   {"reason", "\"cannot open: /rig/slot" + std::to_string(unit) +
                                  ": in use by another program: dtuctl (pid 4242)\""},
                   {"port_busy", "true"}});
  };
  const std::string log = dir.File("units.jsonl");
  // Unit 1 sets port_busy false explicitly, so the flag is read as a boolean and not merely
  // checked for presence.
  WriteFileBytes(log, Record(1, "2025-03-07T08:00:00.000+08:00", "pass", {{"sn", "\"GOOD\""}, {"port_busy", "false"}}) +
                          busy(2, "2025-03-07T08:00:05.000+08:00") + busy(3, "2025-03-07T08:00:06.000+08:00"));
  const CtlResult run = RunCtl(dir, {"records", log});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Busy records count toward "records" (3) and the per-hour total, but not toward errors, pass
  // rate (1 of 1 = 100.0%) or units (1). They still count for first and last unit, so the last
  // unit is 3 with "SN ?" for its null sn.
  EXPECT_EQ(run.out,
            "records:      3\n"
            "passed:       1\n"
            "failed:       0\n"
            "errors:       0\n"
            "interrupted:  0\n"
            "port busy:    2 (the port was in use by another program: the module was never reached, not counted as "
            "failed)\n"
            "pass rate:    100.0%\n"
            "failures by step: none\n"
            "failures by key: none\n"
            "first unit:   1  2025-03-07T08:00:00.000+08:00  SN GOOD  /rig/slot1\n"
            "last unit:    3  2025-03-07T08:00:06.000+08:00  SN ?  /rig/slot3\n"
            "units:             1\n"
            "first-pass yield:  100.0% (1 of 1)\n"
            "final results:     1 passed, 0 failed, 0 errors, 0 interrupted\n"
            "port busy:         2 records of a port in use by another program, no unit\n"
            "failed, never passed: none\n"
            "per hour:\n"
            "  2025-03-07 08:00 +08:00  3 records: 1 passed, 0 failed, 0 errors, 0 interrupted, 2 port busy\n");
}

// RFC 4180 rows back into fields, to see that no value broke its row.
std::vector<Lines> ParseCsv(const std::string& text, bool& wellFormed) {
  // A strict RFC 4180 reader: rows end only with CRLF outside quotes, and inside quotes a doubled
  // quote is one quote and line breaks are kept. `wellFormed` becomes false on any stray quote or
  // bare CR/LF, or when the text does not end right after a row's CRLF.
  std::vector<Lines> rows;
  Lines row;
  std::string field;
  bool quoted = false;
  wellFormed = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else quoted = false;
    } else if (c == '"') {
      // A quote opens a quoted field only at the start of a field; a quote after other characters
      // marks the text malformed.
      wellFormed = wellFormed && field.empty();
      quoted = true;
    } else if (c == ',') {
      // A comma outside quotes ends a field; empty fields are pushed too, so ",," gives an empty
      // cell.
      row.push_back(field), field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // CRLF outside quotes ends both the field and the row, and the LF is skipped.
      row.push_back(field), field.clear();
      rows.push_back(row), row.clear();
      ++i;
    } else {
      // A CR or LF outside quotes that is not part of CRLF means a value broke its row.
      wellFormed = wellFormed && c != '\r' && c != '\n';
      field += c;
    }
  }
  // Text left in `field` or `row` means the last row had no CRLF; neither is added to `rows`, so
  // the row count also catches this.
  wellFormed = wellFormed && !quoted && field.empty() && row.empty();
  return rows;
}

TEST(RecordsCommand, CsvKeepsEveryValueInItsCellAndDefusesFormulas) {
  TempDir dir;
  const std::string log = dir.File("units.jsonl");
  // Unit 7 carries each hazard at once: a comma in sn, quotes and CRLF in reason, and values that
  // start with =, + (imei), @ and -. It also has mismatch keys without wanted or got, one of them
  // containing ';'.
  WriteFileBytes(log, Shift() + Record(7, "2025-03-07T08:01:00.000+08:00", "fail",
                                       {{"sn", "\"A,B\""},
                                        {"reason", R"("said \"no\"\r\nthen left")"},
                                        {"port", "\"=HYPERLINK(\\\"http://x\\\")\""},
                                        {"imei", "\"+8613800000000\""},
                                        {"firmware", "\"@V2\""},
                                        {"operator", "\"-Li\""},
                                        {"mismatches", R"([{"key":"HEARTTM"},{"key":"UART;FT"}])"}}));
  // --csv writes the rows to stdout instead of the summary.
  const CtlResult run = RunCtl(dir, {"records", log, "--csv"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  bool wellFormed = false;
  // ParseCsv writes into `wellFormed`, so the false start value shows that the call really set it.
  const std::vector<Lines> rows = ParseCsv(run.out, wellFormed);
  EXPECT_TRUE(wellFormed) << run.out;
  // One header row plus the seven records.
  ASSERT_EQ(rows.size(), 8u) << run.out;
  // The fixed columns come first. Then a wanted:/got: pair for each mismatched key, in the order
  // the keys first appear in unit order: HEARTTM and UARTFT from unit 2, UART;FT from unit 7.
  EXPECT_EQ(rows[0], (Lines{"unit",         "start",    "end",        "seconds",         "port",
                            "by_id",        "sn",       "imei",       "iccid",           "meid",
                            "firmware",     "result",   "step",       "reason",          "mismatched_keys",
                            "tool_version", "host",     "station_id", "operator",        "record_id",
                            "firmware_before", "firmware_after", "errors", "wanted:HEARTTM", "got:HEARTTM",
                            "wanted:UARTFT", "got:UARTFT", "wanted:UART;FT", "got:UART;FT"}));
  // Every row, the header included, has as many cells as the header.
  for (const Lines& row : rows) EXPECT_EQ(row.size(), rows[0].size()) << row[0];
  // In unit order: by start time across the offsets.
  Lines units;
  // Rows sort by instant, not by text. Unit 3's 00:00:30 UTC is 08:00:30 +08:00, so it lands after
  // unit 6 (08:00:25) and before unit 7 (08:01).
  for (std::size_t i = 1; i < rows.size(); ++i) units.push_back(rows[i][0]);
  EXPECT_EQ(units, (Lines{"2", "1", "4", "5", "6", "3", "7"}));
  // The identity as text (="..."), every digit kept; the "+ERR" answers; each mismatch's wanted and got.
  EXPECT_EQ(rows[1], (Lines{"2", "2025-03-07T07:59:59.500+08:00", "2025-03-07T07:59:59.500+08:00", "12.345",
                            "/rig/slot2", "", "=\"REFUSING\"", "=\"868323021234567\"",
                            "=\"89860117851054123456\"", "", "V2.2.6", "fail", "",
                            "1 value refused (HEARTTM), 2 mismatches (HEARTTM, UARTFT)", "HEARTTM;UARTFT", "1.0.0.1",
                            "line7-pc", "ST-7", "", "", "", "",
                            "identity IMEI +ERR:3;apply HEARTTM +ERR:6;verify HEARTTM +ERR:6", "60", "", "100", "101",
                            "", ""}));
  // rows[3] is unit 4, the interrupted one, whose step comes from its own step field.
  EXPECT_EQ(rows[3][12], "identity");  // an error's step
  EXPECT_EQ(rows[3][6], "") << "no SN: an empty cell, no formula";
  // rows[7] is unit 7, the last by start time.
  const Lines& odd = rows[7];
  // The leading = gets a quote prefix; the embedded quotes then make the CSV field quoted with
  // doubled quotes, which ParseCsv undoes.
  EXPECT_EQ(odd[4], "'=HYPERLINK(\"http://x\")");
  EXPECT_EQ(odd[6], "=\"A,B\"");
  EXPECT_EQ(odd[7], "=\"+8613800000000\"") << "inside a text, no guard is needed";
  EXPECT_EQ(odd[10], "'@V2");
  // The CRLF inside the reason survives in one cell because the field is quoted.
  EXPECT_EQ(odd[13], "said \"no\"\r\nthen left");
  EXPECT_EQ(odd[14], "HEARTTM;UART;FT");
  EXPECT_EQ(odd[18], "'-Li");
  // The row as bytes: quoted only where needed, quotes doubled.
  EXPECT_NE(run.out.find("\r\n7,2025-03-07T08:01:00.000+08:00,2025-03-07T08:01:00.000+08:00,12.345,"
                         "\"'=HYPERLINK(\"\"http://x\"\")\",,\"=\"\"A,B\"\"\",\"=\"\"+8613800000000\"\"\","
                         "\"=\"\"89860117851054123456\"\"\",,'@V2,fail,,"
                         "\"said \"\"no\"\"\r\nthen left\",HEARTTM;UART;FT,1.0.0.1,line7-pc,ST-7,'-Li,,,,,,,,,,\r\n"),
            std::string::npos)
      << run.out;

  // Nothing recorded: the header alone.
  WriteFileBytes(dir.File("empty.jsonl"), "");
  // With no records, the output is the header line alone.
  const CtlResult empty = RunCtl(dir, {"records", dir.File("empty.jsonl"), "--csv"});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out.find("unit,start,end,"), 0u) << empty.out;
  // Exactly one newline means no data rows follow the header.
  EXPECT_EQ(std::count(empty.out.begin(), empty.out.end(), '\n'), 1) << empty.out;
}

// Two stations' logs of one morning, retests among them: X failed, then
// passed; Z failed twice; W was interrupted, then passed; Y passed at once.
// The second log is read from standard input; only it has record ids.
struct TwoLogs {
  // Members initialize in declaration order, so `dir` exists before `first` and `second` call
  // `dir.File`.
  TempDir dir;
  std::string first = dir.File("a.jsonl");
  std::string second = dir.File("b.jsonl");
  TwoLogs() {
    // The first log: Y passes at 09:20, written before X's 09:10 APN mismatch, and Z has a refused
    // value at 09:50.
    WriteFileBytes(first,
                   Record(2, "2025-03-07T09:20:00.000+08:00", "pass", {{"sn", "\"Y\""}}) +
                       Record(1, "2025-03-07T09:10:00.000+08:00", "fail",
                              {{"sn", "\"X\""}, {"reason", "\"1 mismatch (APN)\""},
                               {"mismatches", R"([{"key":"APN","wanted":"CMIOT","got":"CMNET"}])"}}) +
                       Record(3, "2025-03-07T09:50:00.000+08:00", "fail",
                              {{"sn", "\"Z\""}, {"reason", "\"1 value refused (HEARTTM)\""},
                               {"errors", R"([{"step":"apply","sent":"AT+HEARTTM=60","reply":"+ERR:6"}])"}}));
    // The second log, the only one with record ids: X passes at 10:05 with values and firmware
    // before/after, and Z ends in a verify error at 10:10. W is interrupted at 10:15, then passes
    // at 10:20.
    WriteFileBytes(second,
                   Record(1, "2025-03-07T10:05:00.000+08:00", "pass",
                          {{"sn", "\"X\""}, {"record_id", "\"id-x2\""},
                           {"values", R"({"SN":"X","APN":"CMIOT","CMDPW":"***"})"},
                           {"firmware_step", R"({"before":"V1.0","after":"V2.0","skipped":false})"}}) +
                       Record(2, "2025-03-07T10:10:00.000+08:00", "error",
                              {{"sn", "\"Z\""}, {"record_id", "\"id-z2\""}, {"step", "\"verify\""},
                               {"reason", "\"no answer to AT+APN?\""}}) +
                       Record(3, "2025-03-07T10:15:00.000+08:00", "error",
                              {{"sn", "\"W\""}, {"record_id", "\"id-w1\""}, {"step", "\"apply\""},
                               {"reason", "\"interrupted\""}, {"interrupted", "true"}}) +
                       Record(4, "2025-03-07T10:20:00.000+08:00", "pass",
                              {{"sn", "\"W\""}, {"record_id", "\"id-w2\""}, {"values", R"({"APN":"CMNET"})"}}));
  }
};

// Passes the first log by path and feeds the second to "-" through standard input.
TEST(RecordsCommand, AShiftOfSeveralFilesGivesItsUnitsFirstPassYieldFinalResultsAndHours) {
  TwoLogs logs;
  // RunCtl's third argument is the file fed to dtuctl's standard input.
  const CtlResult run = RunCtl(logs.dir, {"records", logs.first, "-"}, logs.second);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Everything from "units:" on is the shift part that the one-file comparison checks below.
  const std::string shift = run.out.substr(run.out.find("units:"));
  // Units are SNs X, Y, Z and W. First passes are Y, and W once its interrupted record is dropped,
  // so 2 of 4 = 50.0%. Each unit's last record gives the final results: X, Y and W pass, Z ends in
  // an error. Z is listed with that last record. The 09:00 hour holds Y, X and Z; the 10:00 hour
  // holds the other four.
  EXPECT_EQ(shift,
            "units:             4\n"
            "first-pass yield:  50.0% (2 of 4)\n"  // Y, and W, whose interrupted record is left out
            "final results:     3 passed, 0 failed, 1 errors, 0 interrupted\n"  // Z's last record: an error
            "failed, never passed:\n"
            "  SN Z  verify: no answer to AT+APN?  (unit 2, 2025-03-07T10:10:00.000+08:00, /rig/slot2, record id-z2)\n"
            "per hour:\n"
            "  2025-03-07 09:00 +08:00  3 records: 1 passed, 2 failed, 0 errors, 0 interrupted\n"
            "  2025-03-07 10:00 +08:00  4 records: 2 passed, 0 failed, 1 errors, 1 interrupted\n")
      << run.out;
  // `rfind(text, 0) == 0` checks that the output begins with these counts. The 7 records give 3
  // passes of the 6 not interrupted = 50.0%.
  EXPECT_EQ(run.out.rfind("records:      7\npassed:       3\nfailed:       2\nerrors:       1\n"
                          "interrupted:  1\npass rate:    50.0%\n",
                          0),
            0u)
      << run.out;
  // The same records in one file give the same.
  WriteFileBytes(logs.dir.File("both.jsonl"), dtu::test::ReadFileBytes(logs.second) + dtu::test::ReadFileBytes(logs.first));
  // The logs are concatenated second first, which shows the order comes from start times and not
  // from where lines appear. The offset from `run` is reused because the same counts come before
  // "units:".
  EXPECT_EQ(RunCtl(logs.dir, {"records", logs.dir.File("both.jsonl")}).out.substr(run.out.find("units:")), shift);

  // Without record ids, a unit that never passed is listed without one.
  const CtlResult first = RunCtl(logs.dir, {"records", logs.first});
  // From the first log alone, Z never passed. It is listed with its only record, an apply refusal,
  // and since that record has no id, no "record ..." follows the port.
  EXPECT_NE(first.out.find("  SN Z  apply: 1 value refused (HEARTTM)  (unit 3, 2025-03-07T09:50:00.000+08:00, "
                           "/rig/slot3)\n"),
            std::string::npos)
      << first.out;
  // X's failure shows step "verify", taken from its mismatch, because its step field is null.
  EXPECT_NE(first.out.find("  SN X  verify: 1 mismatch (APN)"), std::string::npos) << first.out;
}

TEST(RecordsCommand, CsvOfSeveralFilesIsInUnitOrderWithTheValuesFirmwareAndRecordIds) {
  TwoLogs logs;
  // "-" before the file: the file order does not decide the row order.
  const CtlResult run = RunCtl(logs.dir, {"records", "--csv", "-", logs.first}, logs.second);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  bool wellFormed = false;
  const std::vector<Lines> rows = ParseCsv(run.out, wellFormed);
  EXPECT_TRUE(wellFormed) << run.out;
  ASSERT_EQ(rows.size(), 8u) << run.out;
  const Lines& head = rows[0];
  // Returns `head.size()` for a missing column, so the ASSERT_LT below fails with the column's
  // name.
  const auto column = [&](const std::string& name) {
    const auto at = std::find(head.begin(), head.end(), name);
    return at == head.end() ? head.size() : static_cast<std::size_t>(at - head.begin());
  };
  for (const char* name : {"record_id", "firmware_before", "firmware_after", "errors", "value:SN", "value:APN",
                           "value:CMDPW", "wanted:APN", "got:APN"})
    ASSERT_LT(column(name), head.size()) << name;
  // The mismatch columns come after the value: columns, with got:APN last.
  EXPECT_EQ(head.size(), column("got:APN") + 1) << "the mismatch columns last";
  Lines order;
  // The sn cells are read as the ="..." text the CSV writes for identities.
  for (std::size_t i = 1; i < rows.size(); ++i) order.push_back(rows[i][column("sn")] + "@" + rows[i][column("unit")]);
  EXPECT_EQ(order, (Lines{"=\"X\"@1", "=\"Y\"@2", "=\"Z\"@3", "=\"X\"@1", "=\"Z\"@2", "=\"W\"@3", "=\"W\"@4"}))
      << "by start time across the files, whatever order they were given in";
  // rows[4] is X's 10:05 retest from the second log, with its record id, firmware step and values.
  const Lines& retest = rows[4];
  EXPECT_EQ(retest[column("record_id")], "id-x2");
  EXPECT_EQ(retest[column("firmware_before")], "V1.0");
  EXPECT_EQ(retest[column("firmware_after")], "V2.0");
  EXPECT_EQ(retest[column("value:SN")], "X");
  EXPECT_EQ(retest[column("value:APN")], "CMIOT");
  // The value cell holds "***" exactly as the record has it.
  EXPECT_EQ(retest[column("value:CMDPW")], "***");
  EXPECT_EQ(rows[1][column("wanted:APN")], "CMIOT");
  EXPECT_EQ(rows[1][column("got:APN")], "CMNET");
  // X's first record comes from the log without ids, so its record_id cell is empty.
  EXPECT_EQ(rows[1][column("record_id")], "") << "a record without an id";
  EXPECT_EQ(rows[3][column("errors")], "apply HEARTTM +ERR:6");
  EXPECT_EQ(rows[7][column("value:APN")], "CMNET");
  // W's second record has values only for APN, so its value:SN cell is empty.
  EXPECT_EQ(rows[7][column("value:SN")], "") << "a key its row did not have";
}

// A bad line and an unreadable file are each reported under their own name.
TEST(RecordsCommand, EachFileIsNamedForItsOwnFaults) {
  TempDir dir;
  const std::string good = dir.File("good.jsonl");
  WriteFileBytes(good, Record(1, "2025-03-07T08:00:00.000+08:00", "pass", {}));
  // "stdin.jsonl" is fed to standard input; its first line is not a record.
  WriteFileBytes(dir.File("stdin.jsonl"), "not a record\n" + Record(2, "2025-03-07T08:01:00.000+08:00", "pass", {}));
  const CtlResult skipped = RunCtl(dir, {"records", good, "-"}, dir.File("stdin.jsonl"));
  EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
  // Lines read from "-" are named "standard input", not by the path of what was piped in.
  EXPECT_EQ(skipped.err, "dtuctl: standard input: line 1 is not a whole record; skipped\n");
  // The good file's record and stdin's second line make 2 records.
  EXPECT_EQ(skipped.out.rfind("records:      2\n", 0), 0u) << skipped.out;

  // A file that cannot be read: each is named, nothing is printed, exit 2.
  const CtlResult missing = RunCtl(dir, {"records", dir.File("a.jsonl"), good, dir.File("b.jsonl")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "dtuctl: cannot read " + dir.File("a.jsonl") + ": No such file or directory\n" +
                             "dtuctl: cannot read " + dir.File("b.jsonl") + ": No such file or directory\n");
  EXPECT_EQ(missing.out, "");
}

TEST(RecordsCommand, LinesThatAreNoWholeRecordAreNamedAndSkipped) {
  TempDir dir;
  // Two whole records; the cases below damage a third, `cut`, or put bad lines before them.
  const std::string two = Record(1, "2025-03-07T08:00:00.000+08:00", "pass", {}) +
                          Record(2, "2025-03-07T08:01:00.000+08:00", "fail", {{"reason", "\"1 mismatch (E)\""}});
  // `cut` is a whole record with its "\n"; the cases shorten it or leave it whole.
  const std::string cut = Record(3, "2025-03-07T08:02:00.000+08:00", "pass", {});
  struct Case {
    const char* what;
    std::string bytes;
    // Log line numbers counted from 1, expected in this order on stderr.
    std::vector<int> skipped;  // line numbers
  };
  const Case cases[] = {
      {"a crash cut the last record short", two + cut.substr(0, cut.size() / 2), {3}},
      {"the last record lost only its line end", two + cut.substr(0, cut.size() - 1), {3}},
      {"a broken line amid whole ones", two + "{\"unit\":9,\"result\":\"pa\n" + cut, {3}},
      {"lines that are JSON but no record",
       "[1,2]\n\"text\"\n" + Record(5, "yesterday", "pass", {}) + Record(6, "2025-03-07T08:00:00.000+08:00", "maybe", {}) +
           "{\"unit\":\"1\",\"result\":\"pass\",\"start\":\"2025-03-07T08:00:00.000+08:00\",\"port\":\"p\"}\n\n" + two,
       {1, 2, 3, 4, 5, 6}},
      {"bytes that are no text", std::string("\xff\xfe\x00\x01\n", 5) + two, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string log = dir.File("units.jsonl");
    WriteFileBytes(log, c.bytes);
    const CtlResult run = RunCtl(dir, {"records", log});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string expected;
    for (const int line : c.skipped)
      expected += "dtuctl: " + log + ": line " + std::to_string(line) + " is not a whole record; skipped\n";
    EXPECT_EQ(run.err, expected);
    // Only in the broken-line case is `cut` whole and after the broken line, so 3 records remain;
    // every other case leaves the 2 of `two`.
    const std::size_t whole = c.what == std::string("a broken line amid whole ones") ? 3 : 2;
    EXPECT_EQ(run.out.rfind("records:      " + std::to_string(whole) + "\n", 0), 0u) << run.out;

    const CtlResult csv = RunCtl(dir, {"records", log, "--csv"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.err, expected);
    // Header plus one row per whole record; none of these values holds a line break.
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.out.begin(), csv.out.end(), '\n')), whole + 1) << csv.out;
  }
}

// A line of 100,000 nested arrays in a field would run the stack out
// where the field is written back; it is named and the others are counted.
TEST(RecordsCommand, ALineNestedDeeperThanAnyRecordIsNamedAndSkipped) {
  TempDir dir;
  const std::string deep(100000, '[');
  const std::string log = dir.File("units.jsonl");
  WriteFileBytes(log, Record(1, "2025-03-07T08:00:00.000+08:00", "pass", {}) +
                          Record(2, "2025-03-07T08:01:00.000+08:00", "pass",
                                 {{"sn", deep + std::string(deep.size(), ']')}}) +
                          Record(3, "2025-03-07T08:02:00.000+08:00", "fail",
                                 {{"errors", "[" + deep + std::string(deep.size(), ']') + "]"}}) +
                          "{\"unit\":4,\"reason\":" + deep + "\n" +
                          Record(5, "2025-03-07T08:03:00.000+08:00", "pass", {}));
  // 32 levels is the limit the message states for every line.
  const std::string why = " nests arrays and objects more than 32 levels deep, as no record does; skipped\n";
  const std::string expected = "dtuctl: " + log + ": line 2" + why + "dtuctl: " + log + ": line 3" + why +
                               "dtuctl: " + log + ": line 4" + why;
  const CtlResult run = RunCtl(dir, {"records", log});
  // stderr is cut to 2000 characters in the failure message so that huge lines do not flood it.
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(run.out.rfind("records:      2\n", 0), 0u) << run.out;

  const CtlResult csv = RunCtl(dir, {"records", log, "--csv"});
  EXPECT_EQ(csv.exitCode, 0) << csv.err.substr(0, 2000);
  EXPECT_EQ(csv.err, expected);
  // Header and rows for units 1 and 5.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 3) << csv.out;
  // Unit 5's row follows a CRLF, so it was written after the skipped lines.
  EXPECT_TRUE(Has(csv.out, "\r\n5,")) << csv.out;
}

TEST(RecordsCommand, AFileThatCannotBeReadExitsWithTwo) {
  TempDir dir;
  // A directory and a FIFO in the temp dir: paths that exist but are not regular files.
  mkdir(dir.File("folder").c_str(), 0755);
  mkfifo(dir.File("fifo").c_str(), 0644);
  struct Case {
    Lines args;
    std::string error;
  };
  // Every case exits 2 with a message naming the path and the reason. The last case is a usage
  // error pointing to --help.
  const Case cases[] = {
      {{"records", dir.File("missing.jsonl")}, "dtuctl: cannot read " + dir.File("missing.jsonl") + ": No such file or directory\n"},
      {{"records", dir.File("missing.jsonl"), "--csv"},
       "dtuctl: cannot read " + dir.File("missing.jsonl") + ": No such file or directory\n"},
      {{"records", dir.File("folder")}, "dtuctl: cannot read " + dir.File("folder") + ": Is a directory\n"},
      // Refused at once, not waited on for a writer.
      {{"records", dir.File("fifo")}, "dtuctl: cannot read " + dir.File("fifo") + ": not a regular file\n"},
      {{"records"}, "dtuctl: records needs a FILE\nTry 'dtuctl --help'.\n"},
  };
  for (const Case& c : cases) {
    const CtlResult run = RunCtl(dir, c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args.back();
    EXPECT_EQ(run.err, c.error);
    // A failed read prints nothing to stdout, even with --csv, which would otherwise print a
    // header.
    EXPECT_EQ(run.out, "") << "nothing is printed for a file not read";
  }
}

}  // namespace
}  // namespace dtu::cli::test
