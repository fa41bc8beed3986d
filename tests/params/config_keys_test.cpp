// The parameter keys of Cfg.ini: each one is read by the loader, and a file
// counts as parameters when it holds any of them.
#include "params/ConfigKeys.h"

#include <map>
#include <string>

#include "common/TempDir.h"
#include "form/FormFixture.h"
#include "params/ConfigFile.h"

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

// Compares the form's dumped state after loading different Cfg.ini texts.
class ConfigKeysTest : public FormTest {
 protected:
  // Each call loads into a fresh TFrm_Main with its own log, so one load cannot carry state into
  // the next.
  std::map<std::string, std::string> Loaded(const std::string& text) {
    RecordingLog otherLog;
    TFrm_Main target{otherLog};
    WriteFileBytes(dir.File("x.ini"), text);
    // The port lister always returns just ttyS0, so the loaded state does not depend on the
    // machine's serial ports.
    LoadConfigFileAt(target, dir.File("x.ini"), [] { return NamedPorts({"ttyS0"}); });
    return DumpState(target);
  }
  TempDir dir;
};

// The empty file gives the defaults. A file holding only one key must change the dumped state, so
// a listed key the loader ignores fails here.
TEST_F(ConfigKeysTest, EveryKeyIsOneTheLoaderReads) {
  const auto defaults = Loaded("");
  for (const TConfigKey& key : ParameterKeys()) {
    const auto other = kOtherValues.find(std::string(key.Key));
    // Every key ParameterKeys lists needs a value in kOtherValues, so adding a key without one
    // stops the test.
    ASSERT_NE(other, kOtherValues.end()) << key.Key << " has no test value";
    // Puts the key under its own section header, for STMSG "[Base]\r\nSTMSG=hello".
    const std::string text = "[" + std::string(key.Section) + "]\r\n" + std::string(key.Key) + "=" + other->second;
    EXPECT_NE(Loaded(text), defaults) << key.Section << "/" << key.Key << " changed nothing";
  }
}

// Section and key names match in any case, and an empty value still counts. A key counts only
// inside its own section, so one in another section or before any header does not.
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
    // The file is rewritten for every case and a new TIniFile reads it each time.
    EXPECT_EQ(HoldsParameterKey(TIniFile(dir.File("c.ini"))), c.holds) << c.text;
  }
}

}  // namespace
}  // namespace dtu::test
