// The command line of --values, in-process: apply (one port) and the
// station take it, the other commands do not, and both helps tell of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace dtu::cli {
namespace {

using Args = std::vector<std::string>;

// Both commands that accept --values are parsed in one loop; ASSERT_TRUE stops the test with the
// parser's error text when one is refused.
TEST(ValuesOptions, ApplyOnOnePortAndTheStationTakeAValuesFile) {
  for (const Args& args : {Args{"apply", "--port", "p", "--config", "c.ini", "--values", "v.csv"},
                           Args{"station", "--config", "c.ini", "--values", "v.csv", "--count", "2"}}) {
    const TParseResult r = ParseCommandLine(args);
    ASSERT_TRUE(r.Options) << r.Error;
    EXPECT_EQ(r.Options->ValuesPath, "v.csv");
  }
  // Two ports are accepted when --values is absent, so the one-port rule applies only with a
  // values file; ValuesPath then stays empty.
  const TParseResult none = ParseCommandLine({"apply", "--port", "p", "--port", "q", "--config", "c.ini"});
  ASSERT_TRUE(none.Options) << none.Error;
  EXPECT_EQ(none.Options->ValuesPath, "");

  struct Case {
    Args args;
    std::string error;
  };
  // Each case holds the exact error expected: --values as the last argument lacks a value, while
  // an empty argument after it lacks a file, and query and send reject the option outright.
  const Case cases[] = {
      {{"apply", "--port", "p", "--port", "q", "--config", "c.ini", "--values", "v.csv"},
       "apply --values takes one --port"},
      {{"apply", "--port", "p", "--config", "c.ini", "--values"}, "--values needs a value"},
      {{"station", "--config", "c.ini", "--values", ""}, "--values needs a file"},
      {{"query", "--port", "p", "--values", "v.csv"}, "unknown option '--values' for query"},
      {{"send", "--port", "p", "--values", "v.csv", "AT"}, "unknown option '--values' for send"},
  };
  for (const Case& c : cases) {
    const TParseResult r = ParseCommandLine(c.args);
    // The expected text is streamed so that a failure names the case.
    EXPECT_FALSE(r.Options) << c.error;
    EXPECT_EQ(r.Error, c.error);
  }
}

TEST(ValuesOptions, ApplyAndTheStationTakeTheEncodingOfTheirFiles) {
  struct Case {
    Args args;
    TFileEncoding encoding;
  };
  // Without --encoding the result is Checked; "utf-8" and "UTF8" both give Utf8.
  const Case cases[] = {
      {{"apply", "--port", "p", "--config", "c.ini"}, TFileEncoding::Checked},
      {{"apply", "--port", "p", "--config", "c.ini", "--encoding", "utf-8"}, TFileEncoding::Utf8},
      {{"station", "--config", "c.ini", "--encoding", "UTF8"}, TFileEncoding::Utf8},
      {{"station", "--config", "c.ini", "--values", "v.csv", "--encoding", "gbk"}, TFileEncoding::Gbk},
  };
  for (const Case& c : cases) {
    const TParseResult r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.Options) << r.Error;
    // The last argument is printed on failure to tell the cases apart.
    EXPECT_EQ(r.Options->Encoding, c.encoding) << c.args.back();
  }
  EXPECT_EQ(ParseCommandLine({"apply", "--port", "p", "--config", "c", "--encoding", "latin1"}).Error,
            "--encoding takes utf-8 or gbk");
  EXPECT_EQ(ParseCommandLine({"query", "--port", "p", "--encoding", "gbk"}).Error,
            "unknown option '--encoding' for query");
  // The help line is matched exactly, leading spaces included, for both commands.
  for (const TCommand command : {TCommand::Apply, TCommand::Station})
    EXPECT_NE(HelpText(command).find("  --encoding UTF-8|GBK  how --config and --values are encoded"),
              std::string::npos);
}

// Each help must name the option, list the placeholders and show --values as optional in its
// usage.
TEST(ValuesOptions, TheHelpOfApplyAndStationTellsOfValuesAndPlaceholders) {
  for (const TCommand command : {TCommand::Apply, TCommand::Station}) {
    const std::string help = HelpText(command);
    EXPECT_NE(help.find("  --values FILE.csv  per-unit values"), std::string::npos) << help;
    EXPECT_NE(help.find("{SN}, {IMEI}, {ICCID}, {MEID}"), std::string::npos) << help;
    EXPECT_NE(help.find("[--values FILE.csv]"), std::string::npos) << help;
  }
  // Query, which rejects --values, must not mention it in its help.
  EXPECT_EQ(HelpText(TCommand::Query).find("--values"), std::string::npos);
}

}  // namespace
}  // namespace dtu::cli
