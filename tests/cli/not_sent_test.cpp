// The keys the set script leaves out are named with the reason the window's
// rules give, grouped by reason, and the values row's are compared all the
// same: a module that still holds its old value has a mismatch, one that
// holds the row's value passes without the key counting as sent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/NotSent.h"
#include "cli/Verification.h"
#include "common/TempDir.h"
#include "support/IniFile.h"
#include "vocab/SettingsFile.h"

namespace dtu::cli {
namespace {

using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;

// As `query -o` writes a file, in part: every group's keys, switched on or off.
const std::string kQueried =
    "[System]\r\nHeartDtHex=ON\r\nRegDtHex=ON\r\nShowMore=OFF\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\nSOCKBEN=OFF\r\nSOCKB=TCP,,\r\nSOCKBTO=5\r\n"
    "[Reg]\r\nREGEN=OFF\r\nREGTP=USER\r\nREGDT=41\r\n"
    "[HTTPD]\r\nHTPURL=/up\r\n"
    "[Base]\r\nUARTFT=50\r\nSTMSG=hello\r\nAPN=iot.win,,\r\n";

struct Config {
  TempDir dir;
  TIniFile ini;
  explicit Config(const std::string& text) : ini(Written(dir, text)) {}
  static std::string Written(TempDir& dir, const std::string& text) {
    WriteFileBytes(dir.File("line.ini"), text);
    return dir.File("line.ini");
  }
};

TEST(NotSent, EachKeyOfTheFileLeftOutIsNamedWithItsReasonGroupedByReason) {
  const Config config(kQueried);
  const std::vector<TCmd> keys = FileKeys(config.ini);
  ASSERT_EQ(keys.size(), 13u);
  const std::vector<TNotSent> left = NotSent(SettingsFromIni(config.ini), keys);
  EXPECT_EQ(NotSentText(left),
            "not sent (SOCKBEN=OFF in [Socket]): SOCKB, SOCKBTO; not sent (REGEN=OFF in [Reg]): REGTP, REGDT; "
            "not sent (WKMOD=NET in [WKMOD]): HTPURL; not sent (ShowMore=OFF in [System]): STMSG, APN");
  const json parsed = json::parse(NotSentJson(left));
  ASSERT_EQ(parsed.size(), 7u);
  EXPECT_EQ(parsed[6], json::parse(R"({"key":"APN","reason":"ShowMore=OFF in [System]"})"));

  // REGDT waits on REGTP, which waits on REGEN: with REGEN on, REGTP is the reason.
  std::string switched = kQueried;
  const std::string off = "REGEN=OFF\r\nREGTP=USER";
  switched.replace(switched.find(off), off.size(), "REGEN=ON\r\nREGTP=CLOUD");
  const Config on(switched);
  EXPECT_EQ(NotSentText(NotSent(SettingsFromIni(on.ini), {TCmd::REGDT, TCmd::REGDT, TCmd::SOCKA})),
            "not sent (REGTP=CLOUD in [Reg]): REGDT");
  EXPECT_EQ(NotSentText({}), "");
  EXPECT_EQ(NotSentJson({}), "[]");
}

TEST(NotSent, ARowsValueLeftOutIsComparedButNotCountedAsSent) {
  const Config config(kQueried);
  const TSettings settings = SettingsFromIni(config.ini);
  // The file's APN and the row's REGDT are left out; the row's SOCKA is sent.
  const TLeftOutValues left = LeftOutValues(settings, TModuleFamily{}, {TCmd::SOCKA, TCmd::APN}, {TCmd::SOCKA, TCmd::REGDT});
  EXPECT_EQ(left.RowValues, (std::vector<TSentValue>{{"REGDT", "41"}}));  // hex flag on: as it stands
  ASSERT_EQ(left.Keys.size(), 2u);
  EXPECT_EQ(left.Keys[0].Key, "APN");
  EXPECT_EQ(left.Keys[1].Key, "REGDT");

  const std::vector<TSentValue> sent = {{"SOCKA", "TCP,10.0.0.1,5000"}};
  const std::set<std::string> queried = {"SOCKA", "REGDT", "APN"};
  std::map<std::string, std::string> replies = {{"SOCKA", "TCP,10.0.0.1,5000"}, {"REGDT", ""}, {"APN", "CMNET,,"}};
  TVerification old = Verify(sent, queried, replies, left.RowValues);
  old.NotSent = left.Keys;
  EXPECT_EQ(old.Mismatches, (std::vector<TMismatch>{{"REGDT", "41", ""}}));
  EXPECT_FALSE(old.Passed());
  EXPECT_EQ(old.Matched, 1u);
  EXPECT_NE(VerificationText("p: ", old).find("p: mismatch REGDT (not sent: REGEN=OFF in [Reg]): wanted '41', module has ''"),
            std::string::npos);
  const json parsed = json::parse(VerificationJson(old));
  EXPECT_EQ(parsed["not_sent"].size(), 2u);
  EXPECT_EQ(parsed["matched"], 1);

  // The module holds the row's value already: it passes, and only SOCKA counts.
  replies["REGDT"] = "41";
  const TVerification holds = Verify(sent, queried, replies, left.RowValues);
  EXPECT_TRUE(holds.Passed());
  EXPECT_EQ(holds.Matched, 1u);
  // The file's own APN left out is not compared: its old value is no mismatch.
  EXPECT_TRUE(holds.Mismatches.empty());
}

}  // namespace
}  // namespace dtu::cli
