// The command line of the station's traceability options and of dtuctl
// records, and the pieces of records that need no file: CSV fields and
// record times, in-process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CsvText.h"
#include "cli/RecordReader.h"

namespace dtu::cli {
namespace {

using Args = std::vector<std::string>;

// Option values are stored verbatim, with quotes and non-ASCII text intact; an option that is not
// given leaves an empty string.
TEST(TraceOptions, StationIdAndOperatorAreTakenAsGiven) {
  const TParseResult r = ParseCommandLine(
      {"station", "--config", "line.ini", "--station-id", "ST-7 \"east\"", "--operator", "王芳", "--count", "2"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->StationId, "ST-7 \"east\"");
  EXPECT_EQ(r.Options->Operator, "王芳");
  EXPECT_EQ(r.Options->Count, 2);
  const TParseResult plain = ParseCommandLine({"station", "--config", "line.ini"});
  ASSERT_TRUE(plain.Options) << plain.Error;
  EXPECT_EQ(plain.Options->StationId, "");
  EXPECT_EQ(plain.Options->Operator, "");

  // For records, the positional arguments fill RecordsPaths and --csv sets Csv, which is false
  // when absent.
  const TParseResult records = ParseCommandLine({"records", "units.jsonl", "--csv"});
  ASSERT_TRUE(records.Options) << records.Error;
  EXPECT_EQ(records.Options->Command, TCommand::Records);
  EXPECT_EQ(records.Options->RecordsPaths, std::vector<std::string>{"units.jsonl"});
  EXPECT_TRUE(records.Options->Csv);
  EXPECT_FALSE(ParseCommandLine({"records", "units.jsonl"}).Options->Csv);
  // Several files, standard input among them, in the order given.
  const TParseResult several = ParseCommandLine({"records", "monday.jsonl", "-", "--csv", "tuesday.jsonl"});
  ASSERT_TRUE(several.Options) << several.Error;
  EXPECT_EQ(several.Options->RecordsPaths, (std::vector<std::string>{"monday.jsonl", "-", "tuesday.jsonl"}));
}

// Each bad command line yields no Options and an Error containing the given text. A missing value
// and an empty value get different messages, and records options are not accepted by station or
// apply.
TEST(TraceOptions, UsageErrorsNameWhatIsWrong) {
  struct Case {
    Args args;
    std::string error;
  };
  const Case cases[] = {
      {{"station", "--config", "c", "--station-id"}, "--station-id needs a value"},
      {{"station", "--config", "c", "--station-id", ""}, "--station-id needs a name"},
      {{"station", "--config", "c", "--operator", ""}, "--operator needs a name"},
      {{"apply", "--port", "p", "--config", "c", "--operator", "x"}, "unknown option '--operator'"},
      {{"records"}, "records needs a FILE"},
      {{"records", "--csv"}, "records needs a FILE"},
      {{"records", "-", "a.jsonl", "-"}, "records reads standard input (-) once"},
      {{"records", "a.jsonl", "--json"}, "unknown option '--json'"},
      {{"records", "a.jsonl", "--port", "p"}, "unknown option '--port'"},
      {{"station", "--config", "c", "--csv"}, "unknown option '--csv'"},
  };
  for (const Case& c : cases) {
    const TParseResult r = ParseCommandLine(c.args);
    EXPECT_FALSE(r.Options.has_value()) << c.error;
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << "got: " << r.Error;
  }
}

TEST(TraceOptions, HelpNamesTheNewOptionsAndTheCommand) {
  const std::string station = HelpText(TCommand::Station);
  // The usage: its first line and the lines that go on with its '[' options.
  std::string usage;
  // Collects the first line and each following line whose first non-blank character is '['. It
  // stops at the first other non-blank line; blank lines are kept. When no newline is left,
  // `substr` takes the rest.
  for (std::size_t at = 0; at < station.size();) {
    const std::size_t end = station.find('\n', at);
    const std::string line = station.substr(at, end - at);
    if (!usage.empty() && line.find_first_not_of(' ') != std::string::npos && line[line.find_first_not_of(' ')] != '[')
      break;
    usage += line + '\n';
    at = end == std::string::npos ? station.size() : end + 1;
  }
  for (const char* option : {"--station-id NAME", "--operator NAME"}) {
    EXPECT_NE(station.find(option), std::string::npos) << option;
    EXPECT_NE(usage.find(option), std::string::npos) << "not in the usage lines: " << option << "\n" << usage;
  }
  const std::string records = HelpText(TCommand::Records);
  // The records help starts with its usage line and mentions --csv, formulas and the exit status.
  EXPECT_EQ(records.rfind("Usage: dtuctl records FILE.jsonl... [--csv]\n", 0), 0u) << records;
  for (const char* part : {"--csv", "formula", "Exit status"}) EXPECT_NE(records.find(part), std::string::npos) << part;
  // The general help (nullopt) lists "records" as a command.
  EXPECT_NE(HelpText(std::nullopt).find("\n  records   "), std::string::npos);
  // "--help" after records returns the records help text itself, not an error.
  EXPECT_EQ(ParseCommandLine({"records", "--help"}).HelpText, records);
}

// CsvField puts a quote before a value that starts with =, +, -, @, TAB, CR or LF. It then quotes
// the whole field if it contains a comma, quote, CR or LF, doubling inner quotes. "\r=1+1" gets
// both. Only a leading character triggers the guard, and an existing leading quote is left as is.
TEST(CsvText, FieldsAreQuotedAndDefusedAsNeeded) {
  struct Case {
    std::string value;
    std::string field;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"=1+1", "'=1+1"},
      {"+86 138", "'+86 138"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      // A spreadsheet drops a leading TAB or line break and runs what follows.
      {"\t=1+1", "'\t=1+1"},
      {"\r=1+1", "\"'\r=1+1\""},
      {"\n=1+1", "\"'\n=1+1\""},
      {"\r\n@SUM(A1)", "\"'\r\n@SUM(A1)\""},
      {"\t", "'\t"},
      {"a\t=1", "a\t=1"},
      {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      {"a=b", "a=b"},  // only a leading one is a formula
      {"'quoted'", "'quoted'"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.value), c.field) << c.value;
  // CsvRow joins fields with commas and ends with CRLF, so an empty row is just CRLF.
  EXPECT_EQ(CsvRow({"1", "", "a,b"}), "1,,\"a,b\"\r\n");
  EXPECT_EQ(CsvRow({}), "\r\n");
}

// CsvTextField wraps a value as ="..." so a spreadsheet keeps it as text, then quotes the field as
// CSV. For example "007" becomes ="007", which is written as "=""007""". Inner quotes are doubled
// twice. Above 255 characters it falls back to CsvField's rules, so 256 sevens stay plain and "-"
// or TAB still gets the quote prefix.
TEST(CsvText, ATextFieldKeepsEveryDigitAndRunsNoFormulaOfItsOwn) {
  struct Case {
    std::string value;
    std::string field;  // as the CSV has it
  };
  const Case cases[] = {
      {"", ""},
      {"89860117851054123456", "\"=\"\"89860117851054123456\"\"\""},  // 20 digits: a number would round them
      {"0012345", "\"=\"\"0012345\"\"\""},                            // leading zeros
      {"1E5", "\"=\"\"1E5\"\"\""},                                    // not a number in E notation
      {"=1+1", "\"=\"\"=1+1\"\"\""},  // the guard's quote is not needed: it is inside the text
      {"-5", "\"=\"\"-5\"\"\""},
      {"a\"&HYPERLINK(\"x\")&\"", "\"=\"\"a\"\"\"\"&HYPERLINK(\"\"\"\"x\"\"\"\")&\"\"\"\"\"\"\""},  // its quotes stay in the text
      {"a,b", "\"=\"\"a,b\"\"\""},
      {std::string(255, '7'), "\"=\"\"" + std::string(255, '7') + "\"\"\""},
      {std::string(256, '7'), std::string(256, '7')},  // longer than a formula's text: a plain field
      {"-" + std::string(255, '7'), "'-" + std::string(255, '7')},
      {"\t" + std::string(255, '7'), "'\t" + std::string(255, '7')},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvTextField(c.value), c.field) << c.value;
  // CsvLine joins fields that are already formatted without escaping them again, and ends with
  // CRLF.
  EXPECT_EQ(CsvLine({CsvField("=x"), CsvTextField("007")}), "'=x,\"=\"\"007\"\"\"\r\n");
}

// ParseRecordTime gives milliseconds since the epoch in UTC by subtracting the offset.
// 06:13:20.123+08:00 minus 8 h and 17:43:20.123-04:30 plus 4 h 30 min both give 22:13:20.123 UTC =
// 1700000000123. The rejected inputs lack milliseconds, use a space for T, have month 13, a bad
// offset, a letter in the minutes or a trailing space.
TEST(RecordTime, TheStationsTimesAreReadWithTheirOffset) {
  std::int64_t ms = 0;
  ASSERT_TRUE(ParseRecordTime("1970-01-01T00:00:01.250+00:00", ms));
  EXPECT_EQ(ms, 1250);
  ASSERT_TRUE(ParseRecordTime("2023-11-14T22:13:20.123+00:00", ms));
  EXPECT_EQ(ms, 1700000000123);
  std::int64_t east = 0;
  ASSERT_TRUE(ParseRecordTime("2023-11-15T06:13:20.123+08:00", east));
  EXPECT_EQ(east, 1700000000123);
  std::int64_t west = 0;
  ASSERT_TRUE(ParseRecordTime("2023-11-14T17:43:20.123-04:30", west));
  EXPECT_EQ(west, 1700000000123);
  for (const char* bad : {"", "2023-11-14T22:13:20+00:00", "2023-11-14 22:13:20.123+00:00",
                          "2023-13-14T22:13:20.123+00:00", "2023-11-14T22:13:20.123+0000x", "2023-11-14T22:1a:20.123+00:00",
                          "2023-11-14T22:13:20.123+00:00 "})
    EXPECT_FALSE(ParseRecordTime(bad, ms)) << bad;
}

}  // namespace
}  // namespace dtu::cli
