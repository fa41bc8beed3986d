// dtuctl's command line and its JSON quoting, in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/JsonText.h"

namespace dtu::cli {
namespace {

using Args = std::vector<std::string>;

// Each row is a command line that must be refused. The expected text is matched as a substring of
// the error, so rows such as the two --reply-timeout ones fix only which option is named and leave
// the rest of the wording free.
TEST(DtuctlOptions, UsageErrorsNameWhatIsWrong) {
  struct Case {
    Args args;
    std::string error;
  };
  // Ranges are checked at their edges: --guard-ms accepts 0 to 60000, so -1 and 60001 fail.
  // Options that belong to port commands are refused by ports. Two ports with an -o path that
  // lacks {port} are refused, and so is the same port given twice. --reconnect is refused by send
  // but known to query.
  const Case cases[] = {
      {{}, "no command"},
      {{"reboot"}, "unknown command 'reboot'"},
      {{"--bogus", "query"}, "unknown option '--bogus'"},
      {{"query"}, "query needs --port"},
      {{"query", "--port"}, "--port needs a value"},
      {{"query", "--port", "p", "--parity", "X"}, "--parity takes N, O or E"},
      {{"query", "--port", "p", "--data", "9"}, "--data takes 7 or 8"},
      {{"query", "--port", "p", "--stop", "3"}, "--stop takes 1 or 2"},
      {{"query", "--port", "p", "--reply-timeout", "0"}, "--reply-timeout"},
      {{"query", "--port", "p", "--reply-timeout", "5s"}, "--reply-timeout"},
      {{"query", "--port", "p", "--guard-ms", "-1"}, "--guard-ms takes milliseconds from 0 to 60000"},
      {{"send", "--port", "p", "--guard-ms", "60001", "+++"}, "--guard-ms takes milliseconds"},
      {{"ports", "--guard-ms", "200"}, "unknown option '--guard-ms'"},
      {{"query", "--port", "a", "--port", "b", "-o", "x.ini"}, "must hold {port}"},
      {{"query", "--port", "a", "--port", "a"}, "given twice"},
      {{"query", "--port", "p", "--config", "x"}, "unknown option '--config'"},
      {{"apply", "--port", "p"}, "apply needs --config"},
      {{"send", "--port", "p"}, "send needs at least one TEXT"},
      {{"upgrade", "--port", "p"}, "upgrade needs an IMAGE"},
      {{"upgrade", "--port", "p", "a.bin", "b.bin"}, "unexpected argument 'b.bin'"},
      {{"upgrade", "--port", "p", "a.bin", "--wait", "-1"}, "--wait"},
      {{"ports", "--port", "p"}, "unknown option '--port'"},
      {{"ports", "--strict-timing"}, "unknown option '--strict-timing'"},
      {{"ports", "--dir"}, "--dir needs a value"},
      {{"ports", "--dir", ""}, "--dir needs a folder"},
      {{"query", "--port", "p", "--watch"}, "unknown option '--watch'"},
      {{"apply", "--port", "p", "--config", "c", "--reconnect", "0"}, "--reconnect takes seconds from 1 to 3600"},
      {{"query", "--port", "p", "--reconnect", "x"}, "--reconnect takes seconds"},
      {{"send", "--port", "p", "--reconnect", "5", "AT"}, "unknown option '--reconnect'"},
  };
  // Every row must leave Options empty. The row's own fragment is printed on failure, so a failing
  // row can be found among the others.
  for (const Case& c : cases) {
    const TParseResult r = ParseCommandLine(c.args);
    EXPECT_FALSE(r.Options.has_value()) << c.error;
    EXPECT_NE(r.Error.find(c.error), std::string::npos) << "got: " << r.Error;
  }
}

TEST(DtuctlOptions, EveryCommandParsesItsOwnOptions) {
  // Repeated --port values are kept in the order given. The parity letter E is stored as the word
  // EVEN, while baud, data and stop bits stay as typed. StrictTiming stays false unless asked for.
  TParseResult r = ParseCommandLine({"query", "--port", "/dev/ttyUSB0", "--port", "ttyUSB1", "--baud", "9600",
                                     "--parity", "E", "--data", "7", "--stop", "2", "-o", "{port}.ini", "--json"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->Command, TCommand::Query);
  EXPECT_EQ(r.Options->Ports, (Args{"/dev/ttyUSB0", "ttyUSB1"}));
  EXPECT_EQ(r.Options->Line.Baud, "9600");
  EXPECT_EQ(r.Options->Line.Parity, "EVEN");
  EXPECT_EQ(r.Options->Line.Data, "7");
  EXPECT_EQ(r.Options->Line.Stop, "2");
  EXPECT_TRUE(r.Options->Json);
  EXPECT_FALSE(r.Options->StrictTiming);

  // Every command on a port takes --strict-timing and names it in its help.
  for (const Args& args : {Args{"query", "--port", "p", "--strict-timing"},
                           Args{"apply", "--port", "p", "--config", "c.ini", "--strict-timing"},
                           Args{"send", "--port", "p", "--strict-timing", "AT"},
                           Args{"upgrade", "--port", "p", "--strict-timing", "fw.bin"}}) {
    // r is reused for each command line. ASSERT stops at the first command that fails, and args[0]
    // names that command.
    r = ParseCommandLine(args);
    ASSERT_TRUE(r.Options) << args[0] << ": " << r.Error;
    EXPECT_TRUE(r.Options->StrictTiming) << args[0];
    EXPECT_NE(HelpText(r.Options->Command).find("--strict-timing"), std::string::npos) << args[0];
  }

  // Options may come in any order: --config appears before --port here.
  r = ParseCommandLine({"apply", "--config", "c.ini", "--port", "p", "--save-default", "--restart"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->ConfigPath, "c.ini");
  EXPECT_TRUE(r.Options->SaveDefault && r.Options->Restart);

  // "--" lets a text start with '-'.
  r = ParseCommandLine({"send", "--port", "p", "AT+VER?", "--", "-x", "--json"});
  // Everything after "--" is taken as text, even "--json", so Json stays false.
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->Texts, (Args{"AT+VER?", "-x", "--json"}));
  EXPECT_FALSE(r.Options->Json);

  // The silence before "+++": 200 ms unless asked; 0 switches it off.
  EXPECT_EQ(ParseCommandLine({"send", "--port", "p", "+++"}).Options->GuardMs, 200);
  // station is parsed without any --port, taking only --config. GuardMs 0 is kept as given and not
  // replaced by the 200 ms default.
  r = ParseCommandLine({"station", "--config", "c.ini", "--guard-ms", "0"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->GuardMs, 0);
  EXPECT_NE(HelpText(TCommand::Station).find("--guard-ms"), std::string::npos);
  EXPECT_NE(HelpText(TCommand::Apply).find("--guard-ms"), std::string::npos);

  // The IMAGE argument may come before the options. --reconnect takes a whole number of seconds,
  // and ReconnectSeconds is 0 when the option is absent.
  r = ParseCommandLine({"upgrade", "fw.bin", "--port", "p", "--reconnect", "30"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->ReconnectSeconds, 30);
  EXPECT_EQ(ParseCommandLine({"query", "--port", "p"}).Options->ReconnectSeconds, 0) << "off unless asked";

  r = ParseCommandLine({"ports", "--watch", "--dir", "rig", "--json"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_TRUE(r.Options->Watch && r.Options->Json);
  EXPECT_EQ(r.Options->Folder, "rig");

  // --wait 0 is accepted, while -1 is refused in the usage-error table.
  r = ParseCommandLine({"upgrade", "fw.bin", "--port", "p", "--no-restart", "--wait", "0"});
  ASSERT_TRUE(r.Options) << r.Error;
  EXPECT_EQ(r.Options->Image, "fw.bin");
  EXPECT_TRUE(r.Options->NoRestart);
  EXPECT_EQ(r.Options->WaitSeconds, 0);
}

// --version takes effect even next to an unknown option. It yields no error, no help text and no
// options.
TEST(DtuctlOptions, HelpIsGivenForTheProgramAndEachCommand) {
  EXPECT_NE(ParseCommandLine({"--help"}).HelpText.find("Commands:"), std::string::npos);
  EXPECT_NE(ParseCommandLine({"--help"}).HelpText.find("--version"), std::string::npos);
  const TParseResult version = ParseCommandLine({"--version", "--bogus"});
  EXPECT_TRUE(version.ShowVersion);
  EXPECT_TRUE(version.Error.empty() && version.HelpText.empty() && !version.Options);
  for (const char* command : {"ports", "query", "apply", "send", "upgrade"}) {
    // --help wins over anything missing or wrong around it.
    const TParseResult r = ParseCommandLine({command, "--help", "--bogus"});
    EXPECT_NE(r.HelpText.find(std::string("Usage: dtuctl ") + command), std::string::npos) << command;
    EXPECT_TRUE(r.Error.empty());
  }
}

// Each {port} is replaced by the port's file tag: a leading /dev/ is dropped and the remaining
// slashes become underscores, so /dev/pts/3 gives pts_3. A name without /dev/, such as ttyUSB0,
// stays as it is, and a path without {port} is returned unchanged.
TEST(DtuctlOptions, OutputPathsTakeThePortsName) {
  EXPECT_EQ(OutputPathFor("out/{port}.ini", "/dev/pts/3"), "out/pts_3.ini");
  EXPECT_EQ(OutputPathFor("{port}-{port}", "ttyUSB0"), "ttyUSB0-ttyUSB0");
  EXPECT_EQ(OutputPathFor("fixed.ini", "/dev/ttyS1"), "fixed.ini");
  EXPECT_EQ(PortFileTag("/dev/serial/by-id/usb-x"), "serial_by-id_usb-x");
}

TEST(DtuctlJson, StringsAreQuotedAndAlwaysValidUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("\r\n\t\x01\x7f"), "\"\\r\\n\\t\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("模块"), "\"模块\"");
  // Stray bytes, a cut sequence, an overlong form and a surrogate.
  EXPECT_EQ(JsonString("\xff"), "\"\\ufffd\"");
  // A three-byte lead cut short after two bytes gives one U+FFFD for each of its two bytes.
  EXPECT_EQ(JsonString("x\xe6\xa8"), "\"x\\ufffd\\ufffd\"");
  // The overlong C0 AF is replaced byte by byte, giving two U+FFFD and not one decoded '/'.
  EXPECT_EQ(JsonString("\xc0\xaf"), "\"\\ufffd\\ufffd\"");
  // The encoded surrogate ED A0 80 gives three U+FFFD, one for each byte.
  EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");
}

}  // namespace
}  // namespace dtu::cli
