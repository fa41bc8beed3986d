// The module's per-unit faults and identity: identity values of its own, a
// value it stores differently from the one it was sent, and a module pulled
// off the line in the middle of a dialogue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ModuleDriver.h"
#include "SimSession.h"
#include "common/TempDir.h"

namespace dtu::sim::test {
namespace {

using dtu::test::TempDir;

// The list holds only options, with no program name in front.
ParseResult Parse(std::vector<std::string> args) { return ParseSimOptions(args); }

TEST(SimUnitFaults, OptionsAreParsedAndCheckedByName) {
  // Both "--opt value" and "--opt=value" are accepted; "imei" is stored as "IMEI" and "uartft" as
  // "UARTFT".
  const ParseResult ok = Parse({"--info", "SN:0001", "--info", "imei:8600", "--store-as", "HTPURL:http://a:8/x",
                                "--store-as=APN:CMNET,,", "--unplug-at", "uartft"});
  ASSERT_TRUE(ok.options) << ok.error;
  EXPECT_EQ(ok.options->infoValues.at("SN"), "0001");
  EXPECT_EQ(ok.options->infoValues.at("IMEI"), "8600");
  // Split at the first colon: values may hold more.
  EXPECT_EQ(ok.options->storedAs.at("HTPURL"), "http://a:8/x");
  EXPECT_EQ(ok.options->storedAs.at("APN"), "CMNET,,");
  EXPECT_EQ(ok.options->unplugAt, "UARTFT");

  // Each list must be refused: a value without a colon, a name that --info or --store-as does not
  // take, an unknown unplug point, or a missing value.
  const std::vector<std::vector<std::string>> bad = {
      {"--info", "SN"},            {"--info", "WKMOD:NET"},  // identity names only
      {"--info", "NOPE:1"},        {"--store-as", "APN"},     {"--store-as", "NOPE:x"},
      {"--unplug-at", "NOPE"},     {"--unplug-at"}};
  // The failure message names the option and, when present, its value.
  for (const auto& args : bad) EXPECT_FALSE(Parse(args).options) << args[0] << ' ' << (args.size() > 1 ? args[1] : "");
}

TEST(SimUnitFaults, NakFaultsTakeHowManyTimesInARow) {
  struct Case {
    std::vector<std::string> args;
    int block, blockTimes, eotTimes;
  };
  // Defaults: no NAK block (0), one time, and no NAKs after EOT. "N:K" sets the block and how many
  // times in a row it is refused; a bare --nak-eot means once.
  const Case cases[] = {
      {{}, 0, 1, 0},
      {{"--nak-block", "3"}, 3, 1, 0},
      {{"--nak-block", "3:12"}, 3, 12, 0},
      {{"--nak-block=1:1000", "--nak-eot"}, 1, 1000, 1},
      {{"--nak-eot=10"}, 0, 1, 10},
  };
  for (const Case& c : cases) {
    const ParseResult r = Parse(c.args);
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->nakBlock, c.block);
    EXPECT_EQ(r.options->nakBlockTimes, c.blockTimes);
    EXPECT_EQ(r.options->nakEotTimes, c.eotTimes);
  }
  // Zero counts, non-numbers, an empty count after the colon and a missing value are all refused.
  const std::vector<std::vector<std::string>> bad = {
      {"--nak-block", "0"}, {"--nak-block", "3:0"}, {"--nak-block", "x:2"}, {"--nak-block", "3:"},
      {"--nak-eot=0"},      {"--nak-eot=many"},     {"--nak-block"}};
  for (const auto& args : bad) EXPECT_FALSE(Parse(args).options) << args[0] << ' ' << (args.size() > 1 ? args[1] : "");
}

TEST(SimUnitFaults, IdentityValuesOfItsOwnReplaceTheBuiltInOnes) {
  SimOptions options;
  options.infoValues = {{"SN", "SN-7"}, {"IMEI", "860000000000007"}, {"HDVER", "V1.9.9"}};
  // With Kind1, the version query is answered with HDVER.
  options.family = HardwareFamily::Kind1;
  ModuleDriver d(options);
  d.EnterConfiguration();
  d.Send("AT+E=OFF\r\n");
  EXPECT_EQ(d.Send("AT+SN?\r\n"), Value("SN", "SN-7"));
  EXPECT_EQ(d.Send("AT+IMEI?\r\n"), Value("IMEI", "860000000000007"));
  // ICCID was not overridden, so it keeps its built-in value.
  EXPECT_EQ(d.Send("AT+ICCID?\r\n"), Value("ICCID", "89860117851054123456"));
  // An older family answers the version query with its hardware version: the given one.
  EXPECT_EQ(d.Send("AT+VER?\r\n"), Value("HDVER", "V1.9.9"));
  // Setting a read-only identity value still gives +ERR:3.
  EXPECT_EQ(d.Send("AT+SN=1\r\n"), "\r\n+ERR:3\r\n\r\n");  // still read-only
}

TEST(SimUnitFaults, StoredAsAcknowledgesTheSetButKeepsItsOwnValue) {
  SimOptions options;
  options.storedAs = {{"HEARTTM", "31"}};
  ModuleDriver d(options);
  d.EnterConfiguration();
  d.Send("AT+E=OFF\r\n");
  EXPECT_EQ(d.Send("AT+HEARTTM=60\r\n"), kOk);
  // The set is acknowledged, but the query returns the stored-as value 31.
  EXPECT_EQ(d.Send("AT+HEARTTM?\r\n"), Value("HEARTTM", "31"));
  // A value outside the domain is still refused, and other names are untouched.
  EXPECT_EQ(d.Send("AT+HEARTTM=0\r\n"), "\r\n+ERR:4\r\n\r\n");
  EXPECT_EQ(d.Send("AT+UARTFT=99\r\n"), kOk);
  EXPECT_EQ(d.Send("AT+UARTFT?\r\n"), Value("UARTFT", "99"));
  bool noted = false;
  // The fault leaves this exact note among the driver's notes.
  for (const std::string& note : d.Notes()) noted = noted || note == "stored HEARTTM as 31 (fault)";
  EXPECT_TRUE(noted);
}

TEST(SimUnitFaults, UnplugAtEndsTheDialogueWithoutAnAnswer) {
  SimOptions options;
  options.unplugAt = "UARTFT";
  ModuleDriver d(options);
  d.EnterConfiguration();
  d.Send("AT+E=OFF\r\n");
  EXPECT_EQ(d.Send("AT+UARTFL=512\r\n"), kOk);
  // Both commands go in one write; once the UARTFT line is reached, neither it nor the UARTFL line
  // after it is answered.
  EXPECT_EQ(d.Send("AT+UARTFT=99\r\nAT+UARTFL=9\r\n"), "");
  EXPECT_EQ(d.Get().CurrentMode(), Module::Mode::Unplugged);
  EXPECT_EQ(d.Send("+++"), "");
  // Ten simulated seconds give no output either.
  EXPECT_EQ(d.Advance(10 * kSeconds), "");
}

TEST(SimUnitFaults, UnpluggedProgramRemovesTerminalAndLinkAndExits) {
  TempDir dir;
  const std::string link = dir.File("unit");
  SimSession s({"--link", link, "--unplug-at", "SN"});
  ASSERT_TRUE(s.Ok());
  s.EnterConfiguration();
  EXPECT_EQ(s.AskLine("AT+VER?\r\n"), "AT+VER?\r\n" + Value("VER", "V2.2.6"));
  s.Write("AT+SN?\r\n");
  int status = -1;
  // Polls every 10 ms, up to kWaitMs in all, for the process to exit by itself; Stop then gives
  // the wait status, which must be a normal exit with code 0.
  for (int i = 0; i < kWaitMs / 10 && s.Process().Running(); ++i) usleep(10000);
  status = s.Process().Stop();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "link left behind";
  // The tool's end of the line sees the hang-up.
  char byte = 0;
  // Once the program's side is gone, read returns 0 or -1 instead of a byte.
  EXPECT_LE(read(s.Fd(), &byte, 1), 0);
}

}  // namespace
}  // namespace dtu::sim::test
