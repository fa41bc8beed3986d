// The settings store: a module's replies give the settings the window keeps
// when the same replies reach its controls, and the set script of settings
// follows the work mode, the switches that enable a block, and the flags.
#include <string>
#include <utility>
#include <vector>

#include <algorithm>

#include "form/ConfigFile.h"
#include "form/FormFixture.h"
#include "form/FormMapper.h"
#include "vocab/SettingsFile.h"
#include "vocab/SettingsStore.h"

namespace dtu::test {
namespace {

using Replies = std::vector<std::pair<TCmd, std::string>>;

std::vector<std::string> Lines(const TSettings& settings, const TModuleFamily& family) {
  std::vector<std::string> lines;
  for (const TSetLine& line : SetScript(settings, family))
    lines.push_back(std::string(CmdName(line.Cmd)) + "=" + line.Value);
  return lines;
}

std::string FileOf(const TSettings& settings) {
  TIniFile ini("x.ini", TIniFile::TStartEmpty{});
  WriteSettings(settings, ini);
  return ini.Content();
}

TEST_F(FormTest, RepliesGiveTheSettingsTheWindowKeeps) {
  using enum TCmd;
  const std::vector<Replies> runs = {
      {{WKMOD, "UDC"}, {REGEN, "OFF"}},
      {{WKMOD, "UDC"}},
      {{SOCKA, "UDP,10.0.0.1,9000"}, {SOCKASL, "SHORT"}},
      {{SOCKASL, "SHORT"}, {SOCKA, "udp,h,1"}},
      {{SOCKB, "TCP,h"}, {SOCKBEN, "on"}, {SOCKBSL, "MEDIUM"}, {SOCKBTO, ""}},
      {{HEARTDT, "414243"}, {HEARTSND, "COM"}, {HEARTEN, "ON"}},
      {{REGEN, "ON"}, {REGTP, "IMEI"}, {REGDT, "4142"}, {REGSND, "LINK&DATA"}},
      {{REGEN, "ON"}, {REGTP, "CLOUD"}, {CLOUD, "dev,pw"}, {CLOUD, "a,b,c"}},
      {{REGEN, "ON"}, {REGTP, "D2DID"}, {REGID, "rid"}, {ICCID, "8986"}, {IMEI, "8613"}},
      {{WKMOD, "HTTPD"}, {HTPTP, "get"}, {HTPSV, "h,80,1"}, {HTPURL, "/a+b"}, {HTPTO, "7"}},
      {{WKMOD, "xSMS"}, {SMSFLT, "OFF"}, {DSTNUM, "1"}},
      {{WKMOD, "LTE"}, {UART, "9600,8,1,even,RS485"}, {APN, "a,b,c"}, {E, "OFF"}},
      {{UART, "9600,9,1,NONE,NFC"}, {CMDPW, "pw"}, {STMSG, "hi"}, {RFCEN, "ON"}},
  };
  for (const Replies& replies : runs) {
    RecordingLog otherLog;
    TFrm_Main window{otherLog};
    ApplyConfigFile(window, TIniFile("none.ini", TIniFile::TStartEmpty{}), [] { return NamedPorts({}); });
    TSettings settings = SettingsFromForm(window);
    std::string trace;
    for (const auto& [cmd, value] : replies) {
      trace += std::string(CmdName(cmd)) + ":" + value + " ";
      ApplyReplyToForm(window, cmd, value);
      StoreReply(settings, cmd, value);
    }
    SCOPED_TRACE(trace);
    TSettings kept = SettingsFromForm(window);
    kept.ShowMore = settings.ShowMore = true;  // the advanced lines too
    EXPECT_EQ(Lines(settings, window.Family()), Lines(kept, window.Family()));
    EXPECT_EQ(FileOf(settings), FileOf(kept));
    EXPECT_EQ(settings.HeartDtHex, kept.HeartDtHex);
    EXPECT_EQ(settings.RegDtHex, kept.RegDtHex);
  }
}

TEST(SetScript, FollowsTheModeItsSwitchesAndItsFlags) {
  using enum TCmd;
  TModuleFamily family;
  SetHardwareSign(family, THdVerSign::HdKind1);

  TSettings settings = StartSettings();
  StoreValue(settings, WKMOD, "NET");
  StoreValue(settings, HEARTDT, "AB");
  StoreValue(settings, REGEN, "ON");
  StoreValue(settings, REGTP, "IMEI");
  std::vector<std::string> lines = Lines(settings, family);
  // Socket A on with its three values, B..D off alone; the heartbeat data as hex;
  // the identity type named after the family.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
            (std::vector<std::string>{"WKMOD=NET", "SOCKAEN=ON", "SOCKA=TCP,,", "SOCKASL=LONG", "SOCKATO=5",
                                      "SOCKBEN=OFF", "SOCKCEN=OFF", "SOCKDEN=OFF"}));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "HEARTDT=4142"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "REGTP=MEID"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "REGDT="), lines.end()) << "no user data for another type";
  EXPECT_EQ(lines.back(), "UARTFL=1024") << "no advanced lines unless shown";

  settings.HeartDtHex = true;
  settings.ShowMore = true;
  StoreValue(settings, WKMOD, "none of them");
  lines = Lines(settings, family);
  EXPECT_EQ(lines, (std::vector<std::string>{"UART=115200,8,1,NONE,NFC", "UARTFT=50", "UARTFL=1024", "RFCEN=OFF",
                                             "E=ON", "CMDPW=harbor7key.nx", "STMSG=", "APN=CMNET,,"}));

  StoreValue(settings, STMSG, "two\r\nlines");
  const std::vector<TSetLine> script = SetScript(settings, family);
  ASSERT_NE(LineWithBreak(script), nullptr);
  EXPECT_EQ(LineWithBreak(script)->Cmd, STMSG);
}

// Why a parameter is left out follows the set script's own rules: every
// parameter is either in the script or has a reason, and a parameter that
// waits on one left out names that one's reason (REGDT behind REGTP behind
// REGEN names REGEN).
TEST(SetScript, NamesWhyEachParameterIsLeftOut) {
  using enum TCmd;
  using By = TLeftOutBy;
  struct Case {
    std::vector<std::pair<TCmd, std::string>> values;
    bool showMore;
    TCmd cmd;
    By by;
    TCmd cause;  // Need only
  };
  const std::vector<Case> cases = {
      {{{WKMOD, "NET"}}, false, APN, By::ShowMore, WKMOD},
      {{{WKMOD, "NET"}}, true, APN, By::Nothing, WKMOD},
      {{{WKMOD, "NET"}, {REGEN, "OFF"}}, true, REGDT, By::Need, REGEN},
      {{{WKMOD, "NET"}, {REGEN, "ON"}, {REGTP, "CLOUD"}}, true, REGDT, By::Need, REGTP},
      {{{WKMOD, "NET"}, {REGEN, "ON"}, {REGTP, "USER"}}, false, REGDT, By::Nothing, WKMOD},
      {{{WKMOD, "NET"}, {SOCKBEN, "OFF"}}, true, SOCKBTO, By::Need, SOCKBEN},
      {{{WKMOD, "NET"}, {HEARTEN, "OFF"}}, true, HEARTDT, By::Need, HEARTEN},
      {{{WKMOD, "HTTPD"}}, true, REGDT, By::WorkMode, WKMOD},
      {{{WKMOD, "NET"}}, true, HTPURL, By::WorkMode, WKMOD},
      {{{WKMOD, "NET"}}, true, SN, By::ReadOnly, WKMOD},
  };
  TModuleFamily family;
  for (const Case& c : cases) {
    TSettings settings = StartSettings();
    settings.ShowMore = c.showMore;
    for (const auto& [cmd, value] : c.values) StoreValue(settings, cmd, value);
    const TLeftOut why = WhyLeftOut(settings, c.cmd);
    EXPECT_EQ(why.By, c.by) << CmdName(c.cmd);
    if (c.by == By::Need) {
      EXPECT_EQ(why.Cause, c.cause) << CmdName(c.cmd);
    }
    // The script and the reasons never disagree.
    const std::vector<TSetLine> script = SetScript(settings, family);
    for (const TParameter& row : ParameterTable()) {
      const bool inScript = std::any_of(script.begin(), script.end(), [&](const TSetLine& l) { return l.Cmd == row.Cmd; });
      EXPECT_EQ(inScript, WhyLeftOut(settings, row.Cmd).By == By::Nothing) << CmdName(row.Cmd);
    }
  }
  // The wire value of one left out is what the script would send: hex data as hex digits.
  TSettings settings = StartSettings();
  StoreValue(settings, REGDT, "dtu-1");
  EXPECT_EQ(WireValueOf(settings, REGDT, family), "6474752D31");
  settings.RegDtHex = true;
  EXPECT_EQ(WireValueOf(settings, REGDT, family), "dtu-1");
}

}  // namespace
}  // namespace dtu::test
