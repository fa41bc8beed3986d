// The command line of dtuctl station and apply --verify, in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace dtu::cli {
namespace {

using Args = std::vector<std::string>;

// Parses one station command line with every station option set and checks that each option lands
// in its own field: --count and --reply-timeout become the numbers 12 and 800, while --baud is
// held as the text "9600" in the line settings.
TEST(StationOptions, StationTakesItsOptionsAndTheLineSettings) {
  const TParseResult r =
      ParseCommandLine({"station", "--config", "line.ini", "--dir", "/rig", "--include-present", "--log", "u.jsonl",
                        "--count", "12", "--save-default", "--restart", "--baud", "9600", "--reply-timeout", "800", "-v"});
  ASSERT_TRUE(r.Options) << r.Error;
  const TCliOptions& o = *r.Options;
  EXPECT_EQ(o.Command, TCommand::Station);
  EXPECT_EQ(o.ConfigPath, "line.ini");
  EXPECT_EQ(o.Folder, "/rig");
  EXPECT_TRUE(o.IncludePresent);
  EXPECT_EQ(o.LogPath, "u.jsonl");
  EXPECT_EQ(o.Count, 12);
  EXPECT_TRUE(o.SaveDefault);
  EXPECT_TRUE(o.Restart);
  EXPECT_EQ(o.Line.Baud, "9600");
  EXPECT_EQ(o.ReplyTimeoutMs, 800);
  EXPECT_TRUE(o.Verbose);
  // Station takes no --port (a usage error in the next test), so the port list stays empty even
  // with every other option given.
  EXPECT_TRUE(o.Ports.empty());

  // The defaults: the system's devices, records on stdout, no end but Ctrl+C.
  const TParseResult plain = ParseCommandLine({"station", "--config", "line.ini"});
  ASSERT_TRUE(plain.Options) << plain.Error;
  EXPECT_EQ(plain.Options->Folder, "");
  EXPECT_EQ(plain.Options->LogPath, "");
  EXPECT_EQ(plain.Options->Count, 0);
  // None of these flags is set unless it is named on the command line.
  EXPECT_FALSE(plain.Options->IncludePresent || plain.Options->SaveDefault || plain.Options->Restart ||
               plain.Options->BasicOnly);
  const TParseResult basic = ParseCommandLine({"station", "--config", "line.ini", "--basic-only"});
  ASSERT_TRUE(basic.Options) << basic.Error;
  // --basic-only is accepted by station; the same flag given to apply leaves Options empty.
  EXPECT_TRUE(basic.Options->BasicOnly);
  // apply refuses nothing it leaves out: it names it.
  EXPECT_FALSE(ParseCommandLine({"apply", "--port", "p", "--config", "c.ini", "--basic-only"}).Options);

  EXPECT_FALSE(plain.Options->Retest);
  EXPECT_EQ(plain.Options->TranscriptsFolder, "");
  // --retest is accepted only together with --values, so this line carries a values file even
  // though no field for it is checked here.
  const TParseResult kept = ParseCommandLine(
      {"station", "--config", "line.ini", "--values", "v.csv", "--retest", "--transcripts", "dialogues"});
  ASSERT_TRUE(kept.Options) << kept.Error;
  EXPECT_TRUE(kept.Options->Retest);
  EXPECT_EQ(kept.Options->TranscriptsFolder, "dialogues");

  // --verify belongs to apply alone; station and query both reject it as an unknown option.
  const TParseResult verify = ParseCommandLine({"apply", "--port", "p", "--config", "c.ini", "--verify"});
  ASSERT_TRUE(verify.Options) << verify.Error;
  EXPECT_TRUE(verify.Options->Verify);
}

TEST(StationOptions, UsageErrorsNameWhatIsWrong) {
  struct Case {
    Args args;
    std::string error;
  };
  // Each case lacks a value, gives an empty or out-of-range one, or mixes in an option of another
  // command. --count rejects both 0 and a word with the same "--count takes" message.
  const Case cases[] = {
      {{"station"}, "station needs --config"},
      {{"station", "--config", "c", "--port", "p"}, "unknown option '--port'"},
      {{"station", "--config", "c", "--count", "0"}, "--count takes"},
      {{"station", "--config", "c", "--count", "many"}, "--count takes"},
      {{"station", "--config", "c", "--dir"}, "--dir needs a value"},
      {{"station", "--config", "c", "--dir", ""}, "--dir needs a folder"},
      {{"station", "--config", "c", "--log", ""}, "--log needs a file"},
      {{"station", "--config", "c", "--verify"}, "unknown option '--verify'"},
      {{"station", "--config", "c", "extra"}, "unexpected argument 'extra'"},
      {{"query", "--port", "p", "--verify"}, "unknown option '--verify'"},
      {{"apply", "--port", "p", "--config", "c", "--dir", "/rig"}, "unknown option '--dir'"},
      // Without a values file no unit is refused for an earlier pass: nothing to retest.
      {{"station", "--config", "c", "--retest"}, "--retest goes with --values"},
      {{"station", "--config", "c", "--transcripts"}, "--transcripts needs a value"},
      {{"station", "--config", "c", "--transcripts", ""}, "--transcripts needs a folder"},
      {{"apply", "--port", "p", "--config", "c", "--values", "v", "--retest"}, "unknown option '--retest'"},
  };
  for (const Case& c : cases) {
    const TParseResult r = ParseCommandLine(c.args);
    // A failed parse gives no Options at all, so a caller cannot go on with a half-filled result.
    EXPECT_FALSE(r.Options.has_value()) << c.error;
    // The expected text may sit anywhere in the error, so an error can carry more words around it
    // and still pass.
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << "got: " << r.Error;
  }
}

// Some of the system's ports only: by name, blanks around them ignored.
TEST(StationOptions, PortsNameTheDevicesToWatch) {
  // The list is split on commas and the blanks around each name are dropped: " ttyUSB1 " becomes
  // "ttyUSB1". A full path such as "/dev/ttyACM0" is kept exactly as written.
  const TParseResult r = ParseCommandLine({"station", "--config", "c", "--ports", "ttyUSB0, ttyUSB1 ,/dev/ttyACM0"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->OnlyPorts, (Args{"ttyUSB0", "ttyUSB1", "/dev/ttyACM0"}));
  EXPECT_TRUE(ParseCommandLine({"station", "--config", "c"}).Options->OnlyPorts.empty());
  struct Case {
    Args args;
    std::string error;
  };
  // The list is refused when it is empty, has an empty name between commas or after the last one,
  // or names the same port twice; it is also refused together with --dir.
  const Case cases[] = {
      {{"station", "--config", "c", "--ports", ""}, "--ports takes port names separated by commas (COM5,COM6)"},
      {{"station", "--config", "c", "--ports", "a,,b"}, "--ports takes port names separated by commas"},
      {{"station", "--config", "c", "--ports", "a,"}, "--ports takes port names separated by commas"},
      {{"station", "--config", "c", "--ports", "a,b,a"}, "--ports names a twice"},
      {{"station", "--config", "c", "--ports", "a", "--dir", "/rig"}, "--ports and --dir exclude each other"},
      {{"apply", "--port", "p", "--config", "c", "--ports", "a"}, "unknown option '--ports'"},
  };
  for (const Case& c : cases) {
    const TParseResult bad = ParseCommandLine(c.args);
    EXPECT_FALSE(bad.Options.has_value()) << c.error;
    // rfind with position 0 only matches at the start, so each error must begin with the expected
    // text, which is stricter than the find in the test above.
    EXPECT_EQ(bad.Error.rfind(c.error, 0), 0u) << "got: " << bad.Error;
  }
}

TEST(StationOptions, HelpDescribesEveryOption) {
  const std::string station = HelpText(TCommand::Station);
  // Some entries are not option names: "--transcripts DIR" also checks how its value is shown, and
  // "record_id" and "Exit status" must appear in the help text as well.
  for (const char* option : {"--config", "--dir", "--ports", "--include-present", "--log", "--count", "--save-default",
                             "--restart", "--baud", "--reply-timeout", "--verbose", "--retest", "--transcripts DIR",
                             "--show-secrets", "--encoding", "record_id", "Exit status"})
    EXPECT_NE(station.find(option), std::string::npos) << option;
  EXPECT_NE(HelpText(TCommand::Apply).find("--verify"), std::string::npos);
  // Both tell what is not sent, and how it is named.
  for (const std::string& help : {station, HelpText(TCommand::Apply)}) {
    EXPECT_NE(help.find("ShowMore=ON"), std::string::npos);
    EXPECT_NE(help.find("not sent (ShowMore=OFF in [System]): APN, STMSG"), std::string::npos);
    EXPECT_NE(help.find("RegDtHex"), std::string::npos);
  }
  EXPECT_NE(station.find("--basic-only"), std::string::npos);
  EXPECT_NE(HelpText(std::nullopt).find("station"), std::string::npos);
  // "station --help" gives no Options, only the station help text, and that text must match
  // HelpText(TCommand::Station) exactly.
  EXPECT_EQ(ParseCommandLine({"station", "--help"}).HelpText, station);
}

}  // namespace
}  // namespace dtu::cli
