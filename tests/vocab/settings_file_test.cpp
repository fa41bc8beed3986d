// The parameter keys of Cfg.ini: each one is read by the loader, the settings
// a file gives are the window's, and a file counts as parameters when it
// holds any of them.
#include "vocab/SettingsFile.h"

#include <map>
#include <string>

#include "common/TempDir.h"
#include "form/FormFixture.h"
#include "form/ConfigFile.h"
#include "form/FormMapper.h"
#include "vocab/ParameterTable.h"
#include "vocab/SettingsStore.h"

namespace dtu::test {
namespace {

// A value other than the default for every parameter key.
const std::map<std::string, std::string> kOtherValues = {
    {"WKMOD", "HTTPD"},      {"SOCKAEN", "OFF"},         {"SOCKA", "UDP,10.0.0.1,9"}, {"SOCKASL", "SHORT"},
    {"SOCKATO", "9"},        {"SOCKBEN", "ON"},          {"SOCKB", "UDP,10.0.0.2,9"}, {"SOCKBSL", "SHORT"},
    {"SOCKBTO", "9"},        {"SOCKCEN", "ON"},          {"SOCKC", "UDP,10.0.0.3,9"}, {"SOCKCSL", "SHORT"},
    {"SOCKCTO", "9"},        {"SOCKDEN", "ON"},          {"SOCKD", "UDP,10.0.0.4,9"}, {"SOCKDSL", "SHORT"},
    {"SOCKDTO", "9"},        {"SOCKIND", "ON"},          {"HEARTEN", "OFF"},          {"HEARTTM", "99"},
    {"HEARTDT", "414243"},   {"HEARTSND", "COM"},        {"REGEN", "ON"},             {"REGTP", "ICCID"},
    {"REGID", "2222"},       {"REGDT", "4142"},          {"REGSND", "DATA"},          {"HTPTP", "GET"},
    {"HTPURL", "/x"},        {"HTPSV", "h.example,81"},  {"HTPHD", "X-A: 1"},         {"HTPFLT", "OFF"},
    {"HTPTO", "99"},         {"DSTNUM", "12345"},        {"SMSFLT", "OFF"},           {"SMSPH", "ON"},
    {"UART", "9600,8,1,NONE,NFC"}, {"UARTFT", "99"},     {"UARTFL", "99"},            {"RFCEN", "ON"},
    {"E", "OFF"},            {"CMDPW", "other"},         {"STMSG", "hello"},          {"APN", "CMIOT,,"},
};

// Fixture whose Loaded loads INI text into a fresh window and returns the dumped state, so two
// loads can be compared as plain maps.
class ConfigKeysTest : public FormTest {
 protected:
  std::map<std::string, std::string> Loaded(const std::string& text) {
    RecordingLog otherLog;
    // Each call gets a new window on its own log, so every load starts from the window's
    // construction state.
    TFrm_Main target{otherLog};
    WriteFileBytes(dir.File("x.ini"), text);
    // The port lister always reports the single port ttyS0, which keeps the port part of the state
    // equal between loads.
    ApplyConfigFile(target, TIniFile(dir.File("x.ini")), [] { return NamedPorts({"ttyS0"}); });
    return DumpState(target);
  }
  // Shared by every Loaded call in a test; each call overwrites x.ini.
  TempDir dir;
};

// An empty file gives the baseline. Each parameter, in file order, is then written alone under its
// own section with its value from kOtherValues (for example a line WKMOD=HTTPD), and the dump must
// differ from the baseline.
TEST_F(ConfigKeysTest, EveryKeyIsOneTheLoaderReads) {
  const auto defaults = Loaded("");
  for (const TCmd cmd : FileOrder()) {
    const std::string key(CmdName(cmd));
    const std::string section(FindParameter(cmd)->Section);
    const auto other = kOtherValues.find(key);
    // A parameter without a test value stops the test instead of being skipped.
    ASSERT_NE(other, kOtherValues.end()) << key << " has no test value";
    const std::string text = "[" + section + "]\r\n" + key + "=" + other->second;
    EXPECT_NE(Loaded(text), defaults) << section << "/" << key << " changed nothing";
  }
}

// The settings a file gives without any window are the ones the window keeps
// after loading it: the same set script, and the same file written back.
TEST_F(ConfigKeysTest, SettingsFromAFileAreWhatTheWindowKeeps) {
  // Includes an empty file, lower-case values, values such as xSMSx and maybe, quoted text, and
  // UART lines with spaces in place of commas or with only three fields.
  const std::vector<std::string> files = {
      "",
      "[WKMOD]\r\nWKMOD=UDC\r\n",
      "[WKMOD]\r\nWKMOD=UDC\r\n[Socket]\r\nSOCKIND=ON\r\nSOCKASL=SHORT\r\n[Reg]\r\nREGEN=OFF\r\n",
      "[WKMOD]\r\nWKMOD=xSMSx\r\n[SMS]\r\nDSTNUM=1\r\nSMSFLT=maybe\r\n",
      "[WKMOD]\r\nWKMOD=GPRS\r\n",
      "[Socket]\r\nSOCKA=udp,h.example,7\r\nSOCKASL=SHORT\r\nSOCKBEN=ON\r\nSOCKB=TCP,a\r\nSOCKBSL=MEDIUM\r\n"
      "SOCKCEN=ON\r\nSOCKC=SCTP,b,1\r\n",
      "[Heart]\r\nHEARTDT=hello\r\nHEARTSND=COM\r\n[System]\r\nHeartDtHex=OFF\r\n",
      "[Heart]\r\nHEARTDT=4142\r\n[System]\r\nHeartDtHex=ON\r\nRegDtHex=ON\r\nShowMore=ON\r\n"
      "[Reg]\r\nREGEN=ON\r\nREGTP=USER\r\nREGDT=4344\r\n",
      "[Reg]\r\nREGEN=ON\r\nREGTP=IMEI\r\nREGSND=LINK&DATA\r\n",
      "[Reg]\r\nREGEN=ON\r\nREGTP=D2DID\r\nREGID=rid\r\n",
      "[Reg]\r\nREGEN=ON\r\nREGTP=CLOUD\r\n[System]\r\nShowMore=yes\r\n",
      "[Reg]\r\nREGEN=ON\r\nREGTP=NONE\r\n",
      "[WKMOD]\r\nWKMOD=HTTPD\r\n[HTTPD]\r\nHTPTP=get\r\nHTPSV=h\r\nHTPURL=/a?b=\"c d\"\r\n",
      "[HTTPD]\r\nHTPTP=PUT\r\nHTPSV=h.example,8080\r\n",
      "[Base]\r\nUART=9600,8,1,even,RS485\r\nAPN=\"a, b\",,\r\nE=on\r\nCMDPW=\r\n[System]\r\nShowMore=ON\r\n",
      "[Base]\r\nUART=9600,9,1,NONE,NFC\r\n",
      "[Base]\r\nUART=9600 8 1 NONE NFC\r\n",
      "[Base]\r\nUART=9600,8,1\r\nSTMSG=a,b\r\n",
  };
  for (const std::string& text : files) {
    SCOPED_TRACE(text);
    WriteFileBytes(dir.File("x.ini"), text);
    // One parsed file feeds both paths: the window load and SettingsFromIni.
    const TIniFile file(dir.File("x.ini"));
    RecordingLog otherLog;
    TFrm_Main window{otherLog};
    ApplyConfigFile(window, file, [] { return NamedPorts({"ttyS0"}); });
    const TSettings kept = SettingsFromForm(window);
    const TSettings settings = SettingsFromIni(file);

    std::vector<std::string> fromWindow, fromFile;
    // Both scripts use the window's family and are compared as NAME=value lines, order included.
    for (const TSetLine& line : SetScript(kept, window.Family())) fromWindow.push_back(std::string(CmdName(line.Cmd)) + "=" + line.Value);
    for (const TSetLine& line : SetScript(settings, window.Family())) fromFile.push_back(std::string(CmdName(line.Cmd)) + "=" + line.Value);
    EXPECT_EQ(fromFile, fromWindow);

    // Both files start empty, so Content() holds only what WriteSettings wrote.
    TIniFile a("a.ini", TIniFile::TStartEmpty{}), b("b.ini", TIniFile::TStartEmpty{});
    WriteSettings(kept, a);
    WriteSettings(settings, b);
    EXPECT_EQ(b.Content(), a.Content());
    // The three flags are also compared directly.
    EXPECT_EQ(settings.HeartDtHex, kept.HeartDtHex);
    EXPECT_EQ(settings.RegDtHex, kept.RegDtHex);
    EXPECT_EQ(settings.ShowMore, kept.ShowMore);
  }
}

// Section and key names match ignoring case, and an empty value still counts. A file with only
// System and OpenUart keys, a parameter key under another section or before any section, and an
// empty file do not count.
TEST_F(ConfigKeysTest, AFileCountsWhenItHoldsAnyParameterKey) {
  struct Case {
    std::string text;
    bool holds;
  };
  const Case cases[] = {
      {"[Base]\r\nSTMSG=hi\r\n", true},
      {"[base]\r\nstmsg=\r\n", true},  // names as the loader matches them; empty is a value
      {"[SMS]\r\nDSTNUM=1\r\n", true},
      {"[System]\r\nLanguage=1\r\nShowMore=ON\r\nHdVerSign=HdKind1\r\n[OpenUart]\r\nComName=ttyS0\r\n", false},
      {"[Heart]\r\nSTMSG=in the wrong section\r\n", false},
      {"STMSG=before any section\r\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    WriteFileBytes(dir.File("c.ini"), c.text);
    // Each case overwrites c.ini and parses it afresh.
    EXPECT_EQ(HoldsParameterKey(TIniFile(dir.File("c.ini"))), c.holds) << c.text;
  }
}

}  // namespace
}  // namespace dtu::test
