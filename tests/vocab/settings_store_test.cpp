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

}  // namespace
}  // namespace dtu::test
