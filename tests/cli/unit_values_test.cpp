// A unit's values in-process, from real files: the configuration with the
// row on top means what the same text in Cfg.ini means, placeholders take
// the unit's identity, and what would not go out as written is named; the
// station's rows are held by one unit at a time and not used again once a
// unit passed, also a pass an earlier run left in the log; the record
// lists the row used without its secrets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/ProvisionedUnits.h"
#include "cli/RecordLog.h"
#include "cli/StationRecord.h"
#include "cli/StationValues.h"
#include "cli/UnitValues.h"
#include "common/TempDir.h"
#include "support/Gbk.h"
#include "support/IniFile.h"
#include "vocab/SettingsFile.h"

namespace dtu::cli {
namespace {

using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;
using Lines = std::vector<std::string>;

const std::string kConfig =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\nSOCKASL=LONG\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\n"
    "[Base]\r\nSTMSG=unit {SN}\r\nAPN=CMIOT,,\r\n";

const TUnitIdentity kIdentity{"A1", "89860117851054123456", "868323021234567", ""};

// A configuration and a values file in a folder of their own.
struct Files {
  TempDir dir;
  TCliOptions options;

  Files(const std::string& config, const std::string& values) {
    options.ConfigPath = dir.File("line.ini");
    WriteFileBytes(options.ConfigPath, config);
    if (!values.empty()) {
      options.ValuesPath = dir.File("values.csv");
      WriteFileBytes(options.ValuesPath, values);
    }
  }
  TIniFile Config() const { return TIniFile(options.ConfigPath); }
  // What Cfg.ini itself with `text` in place of the configuration gives.
  TSettings SettingsOf(const std::string& text) const {
    WriteFileBytes(dir.File("same.ini"), text);
    return SettingsFromIni(TIniFile(dir.File("same.ini")));
  }
};

TEST(UnitValues, TheRowGoesOnTopOfTheConfigurationAsTheSameTextInCfgIniWould) {
  // Blanks around a cell and a pair of quotes inside it go as in Cfg.ini.
  Files f(kConfig,
          "SN,SOCKA,SOCKASL,HEARTTM,APN,STMSG\r\n"
          "A1,\"UDP,10.0.0.9,6000\",LONG, 61 ,\"CMNET,,\",{IMEI} row\r\n"
          "B2,\"TCP,10.0.0.8,6001\",SHORT,62,,'{{B2}}'\r\n");
  TUnitValues values;
  ASSERT_EQ(values.Load(f.options, f.Config()), Lines{});
  EXPECT_EQ(values.NeededIdentity(), (std::vector<TCmd>{TCmd::SN, TCmd::IMEI}));

  const TUnitSettings a = values.Compose(values.File()->Find("A1"), kIdentity, TModuleFamily{});
  EXPECT_EQ(a.Problems, Lines{});
  EXPECT_EQ(a.Settings,
            f.SettingsOf("[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
                         "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=UDP,10.0.0.9,6000\r\nSOCKASL=LONG\r\n"
                         "[Heart]\r\nHEARTEN=ON\r\nHEARTTM= 61 \r\n"
                         "[Base]\r\nSTMSG=868323021234567 row\r\nAPN=CMNET,,\r\n"));
  EXPECT_EQ(a.Settings[TCmd::HEARTTM], "61");

  const TUnitSettings b = values.Compose(values.File()->Find("B2"), {"B2", "", "", ""}, TModuleFamily{});
  EXPECT_EQ(b.Problems, Lines{});
  EXPECT_EQ(b.Settings[TCmd::SOCKA], "TCP,10.0.0.8,6001");
  EXPECT_EQ(b.Settings[TCmd::SOCKASL], "SHORT");
  EXPECT_EQ(b.Settings[TCmd::HEARTTM], "62");
  EXPECT_EQ(b.Settings[TCmd::APN], "") << "an empty cell is an empty value, as KEY= in Cfg.ini";
  EXPECT_EQ(b.Settings[TCmd::STMSG], "{B2}");

  // No row: the configuration, its placeholder filled in.
  const TUnitSettings none = values.Compose(nullptr, kIdentity, TModuleFamily{});
  EXPECT_EQ(none.Problems, Lines{});
  EXPECT_EQ(none.Settings[TCmd::HEARTTM], "60");
  EXPECT_EQ(none.Settings[TCmd::STMSG], "unit A1");
}

TEST(UnitValues, WhatWouldNotGoOutAsWrittenIsNamed) {
  Files f(kConfig + "[Reg]\r\nREGDT=\r\n",
          "SN,STMSG,WKMOD,HTPHD\r\n"
          "BREAK,\"two\r\nlines\",NET,x\r\n"
          "MODE,x,net,x\r\n"
          "MISSING,{MEID},NET,x\r\n"
          "IDBREAK,{SN},NET,x\r\n"
          "NOGBK,{SN},NET,x\r\n"
          "UNSENT,x,NET,{SN}\r\n");
  TUnitValues values;
  ASSERT_EQ(values.Load(f.options, f.Config()), Lines{});
  const auto compose = [&](const std::string& sn) {
    return values.Compose(values.File()->Find(sn), {sn, "", "", ""}, TModuleFamily{});
  };

  TUnitSettings unit = compose("BREAK");
  EXPECT_EQ(unit.Problems, Lines{"the value of STMSG holds a line break"});
  EXPECT_FALSE(unit.IdentityMissing);

  unit = compose("MODE");
  EXPECT_EQ(unit.Problems, Lines{"WKMOD: the file says \"net\", which is not a value of it; nothing would be sent for it"});

  unit = compose("MISSING");
  EXPECT_EQ(unit.Problems, Lines{"STMSG names {MEID}, which the module did not give"});
  EXPECT_TRUE(unit.IdentityMissing);

  // An identity the module gave may still not be fit to send.
  unit = values.Compose(values.File()->Find("IDBREAK"), {"ID\r\nAT+Z", "", "", ""}, TModuleFamily{});
  EXPECT_EQ(unit.Problems, Lines{"the value of STMSG holds a line break"});
  unit = values.Compose(values.File()->Find("NOGBK"), {"\xFF", "", "", ""}, TModuleFamily{});
  EXPECT_EQ(unit.Problems, Lines{"the value of STMSG is no GBK text"});

  // HTTPD's header is not sent in NET mode: nothing to refuse.
  unit = values.Compose(values.File()->Find("UNSENT"), {"\xFF", "", "", ""}, TModuleFamily{});
  EXPECT_EQ(unit.Problems, Lines{});
}

TEST(UnitValues, BadPlaceholdersAreRefusedAtStartNamingKeyAndValue) {
  Files f(
      "[WKMOD]\r\nWKMOD=NET\r\n[Reg]\r\nREGDT=dtu-{IMEI\r\n[Base]\r\nSTMSG={{ok}}\r\nCMDPW=pa{ss\r\n",
      "IMEI,HTPURL,STMSG\r\n86,http://x/{SERIAL},{SN}\r\n87,x,}\r\n");
  TUnitValues values;
  const Lines problems = values.Load(f.options, f.Config());
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].rfind(f.options.ConfigPath + ": REGDT=\"dtu-{IMEI\": a \"{\" without its \"}\"", 0), 0u)
      << problems[0];
  EXPECT_EQ(problems[1], f.options.ConfigPath + ": CMDPW=***: a brace that is no placeholder ({{ and }} stand for { and })");
  EXPECT_EQ(problems[2].rfind(f.options.ValuesPath + " line 2: HTPURL=\"http://x/{SERIAL}\": {SERIAL} names no identity", 0),
            0u)
      << problems[2];
  EXPECT_EQ(problems[3].rfind(f.options.ValuesPath + " line 3: STMSG=\"}\": a \"}\" without its \"{\"", 0), 0u)
      << problems[3];
}

// A NUL would go out inside its set line ("AT+APN=CMIOT\0,u,p"), where the
// module takes it for the end of the text or refuses it: refused at start
// wherever it is written, as a line break is.
TEST(UnitValues, ANulInAValueIsRefusedAtStart) {
  const std::string nul("\0", 1);
  struct Case {
    const char* what;
    std::string config;
    std::string values;  // none when empty
    std::string problem;  // after the file's name
  };
  const Case cases[] = {
      {"a values cell", kConfig, "SN,APN\r\nA1,CMNET\r\nB2,\"CMIOT" + nul + ",u,p\"\r\n",
       " line 3: the value of APN holds a NUL byte"},
      {"a secret's cell, its text not told", kConfig, "SN,CMDPW\r\nA1,pw" + nul + "x\r\n",
       " line 2: the value of CMDPW holds a NUL byte"},
      {"the configuration beside a values file", kConfig + "[Reg]\r\nREGDT=dtu" + nul + "\r\n", "SN,APN\r\nA1,x\r\n",
       ": the value of REGDT holds a NUL byte"},
      {"the configuration alone", "[System]\r\nShowMore=ON\r\n[Base]\r\nAPN=CMIOT" + nul + ",u,p\r\n", "",
       ": the value of APN holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files f(c.config, c.values);
    TUnitValues values;
    const std::string name = c.values.empty() || c.problem.rfind(" line", 0) != 0 ? f.options.ConfigPath
                                                                                   : f.options.ValuesPath;
    EXPECT_EQ(values.Load(f.options, f.Config()), Lines{name + c.problem});
  }

  // A module's answer that fills a placeholder is checked per unit.
  Files f(kConfig, "");
  TUnitValues values;
  ASSERT_EQ(values.Load(f.options, f.Config()), Lines{});
  EXPECT_EQ(values.Compose(nullptr, {"A" + nul + "1", "", "", ""}, TModuleFamily{}).Problems,
            Lines{"the value of STMSG holds a NUL byte"});
}

TEST(UnitValues, WithoutIdentityTheConfigurationIsCheckedAtStart) {
  // Nothing depends on the unit: a value that is no GBK is refused at once.
  Files bad("[WKMOD]\r\nWKMOD=NET\r\n[Base]\r\nSTMSG=\xFF\r\n[System]\r\nShowMore=ON\r\n", "");
  TUnitValues values;
  EXPECT_EQ(values.Load(bad.options, bad.Config()), Lines{bad.options.ConfigPath + ": the value of STMSG is no GBK text"});
  EXPECT_EQ(values.File(), nullptr);
  EXPECT_TRUE(values.NeededIdentity().empty());

  Files good(kConfig, "");
  TUnitValues placeholders;
  EXPECT_EQ(placeholders.Load(good.options, good.Config()), Lines{});
  EXPECT_EQ(placeholders.NeededIdentity(), std::vector<TCmd>{TCmd::SN});
}

// The station starts only when every key it would not send is accepted:
// the configuration's keys that ShowMore=OFF or a group switched off leaves
// out with --basic-only, another work mode's always (unless they hold a
// placeholder), a values file's key never. The refusal names the keys, their
// reasons and the ways out.
TEST(UnitValues, TheStationRefusesAtStartWhatItWouldNotSendAndNamesTheWaysOut) {
  const std::string queried =
      "[System]\r\nShowMore=OFF\r\n[WKMOD]\r\nWKMOD=NET\r\n[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n"
      "SOCKBEN=OFF\r\nSOCKB=TCP,,\r\n[Reg]\r\nREGEN=OFF\r\nREGTP=USER\r\n[Base]\r\nSTMSG=hello {SN}\r\nAPN=iot.win,,\r\n";
  Files advanced(queried, "");
  TUnitValues values;
  ASSERT_EQ(values.Load(advanced.options, advanced.Config()), Lines{});
  const TUnitValues::TStartCheck refused = values.CheckLeftOut(false);
  EXPECT_EQ(refused.Refusals,
            Lines{advanced.options.ConfigPath +
                  ": not sent (SOCKBEN=OFF in [Socket]): SOCKB; not sent (REGEN=OFF in [Reg]): REGTP; not sent "
                  "(ShowMore=OFF in [System]): STMSG, APN; set ShowMore=ON in [System] or switch the group on to send "
                  "them, or pass --basic-only to provision without them"});
  EXPECT_EQ(refused.Accepted.size(), 0u);
  const TUnitValues::TStartCheck basic = values.CheckLeftOut(true);
  EXPECT_EQ(basic.Refusals, Lines{});
  EXPECT_EQ(basic.Accepted.size(), 4u);

  // A placeholder exists to be sent: left out by another work mode it
  // refuses; --basic-only accepts the configuration's keys all the same.
  Files placeholder("[WKMOD]\r\nWKMOD=HTTPD\r\n[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,dtu-{SN},5000\r\n", "");
  ASSERT_EQ(values.Load(placeholder.options, placeholder.Config()), Lines{});
  const Lines placeholderRefusals = values.CheckLeftOut(false).Refusals;
  ASSERT_EQ(placeholderRefusals.size(), 1u);
  EXPECT_NE(placeholderRefusals[0].find("SOCKA; their placeholders exist only to be sent"), std::string::npos)
      << placeholderRefusals[0];
  EXPECT_EQ(values.CheckLeftOut(true).Refusals, Lines{});

  // A values file's key, row by row on top of the configuration: a row that
  // switches its group on itself passes; the others make one line.
  Files rows(queried, "SN,REGEN,REGDT,APN\r\nA1,ON,x,a\r\nB2,OFF,y,b\r\nC3,OFF,z,c\r\n");
  ASSERT_EQ(values.Load(rows.options, rows.Config()), Lines{});
  EXPECT_EQ(values.CheckLeftOut(true).Refusals,
            (Lines{rows.options.ValuesPath +
                       " line 2: not sent (ShowMore=OFF in [System]): APN; a values row exists only to be sent: switch "
                       "the group on (or ShowMore=ON) in " + rows.options.ConfigPath +
                       ", or take the column out (--basic-only does not accept it)",
                   rows.options.ValuesPath +
                       " line 3 (and 1 more): not sent (REGEN=OFF in [Reg]): REGDT; not sent (ShowMore=OFF in [System]): "
                       "APN; a values row exists only to be sent: switch the group on (or ShowMore=ON) in " +
                       rows.options.ConfigPath + ", or take the column out (--basic-only does not accept it)"}));

  // A unit whose row is left out fails at its values step, with the keys named.
  Files unit("[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n[Reg]\r\nREGEN=OFF\r\n",
             "SN,REGDT,APN\r\nA1,dtu,\"iot.plant1,,\"\r\n");
  ASSERT_EQ(values.Load(unit.options, unit.Config()), Lines{});
  TStationValues station(values);
  const TStationValues::TSettled settled = station.Settle(1, {"A1", "", "", ""}, TModuleFamily{});
  EXPECT_EQ(settled.Failure, "the row's values would not be sent: not sent (REGEN=OFF in [Reg]): REGDT");
  EXPECT_EQ(settled.LeftOut.RowValues, (std::vector<TSentValue>{{"REGDT", "647475"}}));
}

// While its hex flag is on a hex data value goes out as it stands: the
// literal text is checked at start, the value with its placeholders filled
// in per unit, before anything is sent.
TEST(UnitValues, AHexDataValueWhileItsFlagIsOnMustBeHexDigitsInPairs) {
  const auto config = [](const std::string& flags, const std::string& regdt, const std::string& heartdt) {
    return "[System]\r\n" + flags + "[WKMOD]\r\nWKMOD=NET\r\n[Heart]\r\nHEARTEN=ON\r\nHEARTDT=" + heartdt +
           "\r\n[Reg]\r\nREGEN=ON\r\nREGTP=USER\r\nREGDT=" + regdt + "\r\n";
  };
  struct Case {
    std::string config;
    std::string values;
    Lines atStart;  // after the file's name
  };
  const std::string regHex = "RegDtHex=ON\r\n";
  const std::string why = " is not hex digits in pairs, yet RegDtHex=ON in [System] sends it as it stands; with "
                          "RegDtHex=OFF it is sent as text";
  const std::vector<Case> cases = {
      {config(regHex, "dtu-{SN}", ""), "", {"REGDT=\"dtu-{SN}\"" + why}},
      {config("RegDtHex=OFF\r\n", "dtu-{SN}", "zz"), "", {}},
      {config(regHex, "41{SN}", ""), "", {}},
      {config(regHex, "", ""), "", {}},
      {config(regHex, "{{41}}", ""), "", {"REGDT=\"{{41}}\"" + why}},
      {config("HeartDtHex=ON\r\n", "dtu", "414"), "",
       {"HEARTDT=\"414\" is not hex digits in pairs, yet HeartDtHex=ON in [System] sends it as it stands; with "
        "HeartDtHex=OFF it is sent as text"}},
  };
  for (const Case& c : cases) {
    Files f(c.config, c.values);
    TUnitValues values;
    Lines expected;
    for (const std::string& line : c.atStart) expected.push_back(f.options.ConfigPath + ": " + line);
    EXPECT_EQ(values.Load(f.options, f.Config()), expected) << c.config;
  }

  // The values file's cells likewise, and each unit after its placeholders.
  Files f(config(regHex, "41{SN}", ""), "SN,REGDT\r\nA1,4142{SN}\r\nB2,dtu\r\n");
  TUnitValues values;
  EXPECT_EQ(values.Load(f.options, f.Config()), Lines{f.options.ValuesPath + " line 3: REGDT=\"dtu\"" + why});
  Files units(config(regHex, "41{SN}", ""), "");
  ASSERT_EQ(values.Load(units.options, units.Config()), Lines{});
  EXPECT_EQ(values.Compose(nullptr, {"A1", "", "", ""}, TModuleFamily{}).Problems, Lines{});
  EXPECT_EQ(values.Compose(nullptr, {"X1", "", "", ""}, TModuleFamily{}).Problems, Lines{"REGDT=\"41X1\"" + why});
  EXPECT_EQ(values.Compose(nullptr, {"A", "", "", ""}, TModuleFamily{}).Problems, Lines{"REGDT=\"41A\"" + why});
}

// A record line as a station wrote it.
std::string LogLine(int unit, const std::string& start, const std::string& sn, const std::string& result) {
  return R"({"unit":)" + std::to_string(unit) + R"(,"start":")" + start + R"(","sn":)" +
         (sn.empty() ? "null" : "\"" + sn + "\"") + R"(,"imei":"86)" + sn + R"(","result":")" + result + "\"}\n";
}

TEST(ProvisionedUnits, PassesInTheLogCountTheFirstOfEachIdentity) {
  const std::string log = LogLine(1, "2026-12-13T10:00:00.000+00:00", "A", "fail") +
                          LogLine(3, "2026-12-13T10:05:00.000+00:00", "A", "pass") +
                          LogLine(4, "2026-12-13T10:06:00.000+00:00", "", "pass") +
                          R"({"unit":5,"start":"2026-12-13T10:07:00.000+00:00","sn":"B","result":"pass")" + "\n" +
                          LogLine(1, "2026-12-14T09:00:00.000+00:00", "A", "pass") +
                          LogLine(2, "2026-12-14T09:01:00.000+00:00", "C", "error") +
                          R"({"unit":7,"start":"2026-12-14T09:02:00.000+00:00","sn":"D","result":"pass"})";
  TProvisionedUnits bySn(TCmd::SN);
  EXPECT_EQ(bySn.TakeLog(log, "units.jsonl"), std::vector<int>{4});
  EXPECT_EQ(bySn.Provisioned("A"), "already provisioned: unit 3 at 2026-12-13T10:05:00.000+00:00 in units.jsonl");
  EXPECT_EQ(bySn.Provisioned("B"), "") << "a line cut short is no record";
  EXPECT_EQ(bySn.Provisioned("C"), "") << "an error is no pass";
  EXPECT_EQ(bySn.Provisioned("D"), "") << "the last line without its line end is no record";

  TProvisionedUnits byImei(TCmd::IMEI);
  byImei.TakeLog(log, "units.jsonl");
  EXPECT_EQ(byImei.Provisioned("86A"), "already provisioned: unit 3 at 2026-12-13T10:05:00.000+00:00 in units.jsonl");
  EXPECT_EQ(byImei.Provisioned("86"), "already provisioned: unit 4 at 2026-12-13T10:06:00.000+00:00 in units.jsonl");
  EXPECT_EQ(byImei.Provisioned("A"), "");

  // The identity is the module's GBK; the record's is UTF-8.
  TUnitRecord record;
  record.Unit = 9;
  record.Sn = Gbk("单元");
  record.Result = TUnitResult::Pass;
  bySn.Passed(record, "standard output");
  EXPECT_EQ(bySn.Provisioned(Gbk("单元")), "already provisioned: unit 9 at " + LocalTimeText(record.Start) +
                                                " in standard output");
}

TEST(ProvisionedUnits, APassIsNamedByItsRecordIdAndStation) {
  // Records with ids, with and without a station, beside one from before the ids.
  const std::string log =
      R"({"unit":1,"record_id":"1b4e28ba-2fa1-4d2b-883f-0016d3cca427","start":"2026-12-13T10:00:00.000+00:00",)"
      R"("sn":"A","result":"pass","station_id":"ST-7"})" "\n"
      R"({"unit":1,"record_id":"0f8fad5b-d9cb-469f-a165-70867728950e","start":"2026-12-14T09:00:00.000+00:00",)"
      R"("sn":"B","result":"pass","station_id":null})" "\n" +
      LogLine(1, "2026-12-15T08:00:00.000+00:00", "C", "pass");
  TProvisionedUnits bySn(TCmd::SN);
  EXPECT_EQ(bySn.TakeLog(log, "units.jsonl"), std::vector<int>{});
  EXPECT_EQ(bySn.Provisioned("A"), "already provisioned: record 1b4e28ba-2fa1-4d2b-883f-0016d3cca427 at station ST-7, "
                                   "2026-12-13T10:00:00.000+00:00 in units.jsonl");
  EXPECT_EQ(bySn.Provisioned("B"), "already provisioned: record 0f8fad5b-d9cb-469f-a165-70867728950e at "
                                   "2026-12-14T09:00:00.000+00:00 in units.jsonl");
  EXPECT_EQ(bySn.Provisioned("C"), "already provisioned: unit 1 at 2026-12-15T08:00:00.000+00:00 in units.jsonl");

  // A pass of this run likewise.
  TUnitRecord record;
  record.Unit = 2;
  record.RecordId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  record.StationId = "ST-8";
  record.Sn = "D";
  bySn.Passed(record, "units.jsonl");
  EXPECT_EQ(bySn.Provisioned("D"), "already provisioned: record 7c9e6679-7425-40de-944b-e07fc1f90ae7 at station ST-8, " +
                                       LocalTimeText(record.Start) + " in units.jsonl");
}

TEST(StationValues, ARowIsHeldByOneUnitAndNotUsedAgainOnceItPassed) {
  Files f(kConfig, "SN,HEARTTM,CMDPW\r\nA1,61,Secret1\r\nB2,62,Secret2\r\n");
  WriteFileBytes(f.dir.File("units.jsonl"), LogLine(3, "2026-12-13T10:05:00.000+00:00", "B2", "pass"));
  TUnitValues values;
  ASSERT_EQ(values.Load(f.options, f.Config()), Lines{});
  TStationValues station(values);
  TRecordLog log;
  ASSERT_EQ(log.Open(f.dir.File("units.jsonl")), "");
  const std::string logName = f.dir.File("units.jsonl");
  Lines notes;
  ASSERT_EQ(station.ReadLog(log, "", "", notes), "");
  EXPECT_EQ(notes, Lines{});

  const auto unitWith = [](const std::string& sn) { return TUnitIdentity{sn, "", "", ""}; };
  TStationValues::TSettled first = station.Settle(1, unitWith("A1"), TModuleFamily{});
  EXPECT_EQ(first.Failure, "");
  EXPECT_EQ(first.Settings[TCmd::HEARTTM], "61");
  EXPECT_EQ(first.Settings[TCmd::STMSG], "unit A1");
  using TRow = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(first.Row, (TRow{{"HEARTTM", "61"}, {"CMDPW", "Secret1"}}));

  EXPECT_EQ(station.Settle(2, unitWith("A1"), TModuleFamily{}).Failure, "the row for SN A1 is held by unit 1, under way");
  EXPECT_EQ(station.Settle(3, unitWith("Z9"), TModuleFamily{}).Failure, "no row for SN Z9 in " + f.options.ValuesPath);
  EXPECT_EQ(station.Settle(4, unitWith(""), TModuleFamily{}).Failure,
            "the module gave no SN to pick its row in " + f.options.ValuesPath);
  const TStationValues::TSettled earlier = station.Settle(5, unitWith("B2"), TModuleFamily{});
  EXPECT_EQ(earlier.Failure, "already provisioned: unit 3 at 2026-12-13T10:05:00.000+00:00 in " + logName +
                             "; pass --retest to provision it again");
  EXPECT_FALSE(earlier.Row) << "a row not given is not recorded";
  EXPECT_FALSE(earlier.Retest);

  // Unit 1 failed: its row is free again. Unit 6 passes with it: used for good.
  TUnitRecord record;
  record.Unit = 1;
  record.Sn = "A1";
  record.Result = TUnitResult::Fail;
  station.UnitDone(record);
  ASSERT_EQ(station.Settle(6, unitWith("A1"), TModuleFamily{}).Failure, "");
  record.Unit = 6;
  record.Result = TUnitResult::Pass;
  station.UnitDone(record);
  EXPECT_EQ(station.Settle(7, unitWith("A1"), TModuleFamily{}).Failure,
            "already provisioned: unit 6 at " + LocalTimeText(record.Start) + " in " + logName +
                "; pass --retest to provision it again");

  // With --retest the row is given again, and held like any other.
  station.SetRetest(true);
  const TStationValues::TSettled again = station.Settle(8, unitWith("B2"), TModuleFamily{});
  EXPECT_EQ(again.Failure, "");
  EXPECT_TRUE(again.Retest);
  EXPECT_EQ(again.Row, (TRow{{"HEARTTM", "62"}, {"CMDPW", "Secret2"}}));
  EXPECT_EQ(station.Settle(9, unitWith("B2"), TModuleFamily{}).Failure, "the row for SN B2 is held by unit 8, under way");
  EXPECT_FALSE(station.Settle(10, unitWith("Z9"), TModuleFamily{}).Retest);
  const TStationValues::TSettled fresh = station.Settle(11, unitWith("A1"), TModuleFamily{});
  EXPECT_TRUE(fresh.Retest) << "unit 6 passed with it";
}

TEST(StationValues, RecordsOfPassesThatAreNoWholeRecordAreNamed) {
  Files f(kConfig, "SN,HEARTTM\r\nA1,61\r\n");
  WriteFileBytes(f.dir.File("units.jsonl"),
                 LogLine(1, "2026-12-13T10:05:00.000+00:00", "X", "pass") + R"({"unit":2,"result":"pass","sn":"A1")" +
                     "\n" + R"({"unit":"three","start":"s","result":"pass","sn":"A1"})" + "\n" + "{\"unit\":4,\"re");
  TUnitValues values;
  ASSERT_EQ(values.Load(f.options, f.Config()), Lines{});
  TStationValues station(values);
  TRecordLog log;
  ASSERT_EQ(log.Open(f.dir.File("units.jsonl")), "");
  const std::string logName = f.dir.File("units.jsonl");
  Lines notes;
  ASSERT_EQ(station.ReadLog(log, "", "", notes), "");
  EXPECT_EQ(notes, (Lines{"the log " + logName + " line 2 tells of a pass but is no whole record; skipped",
                          "the log " + logName + " line 3 tells of a pass but is no whole record; skipped"}));
  EXPECT_EQ(station.Settle(1, {"A1", "", "", ""}, TModuleFamily{}).Failure, "");
  // A log that cannot be read.
  TStationValues other(values);
  TRecordLog unopened;
  Lines none;
  EXPECT_NE(other.ReadLog(unopened, "", "", none), "");
}

// The log is looked at again before each unit takes its row: records
// another station appended count, and a log cut shorter or replaced by
// another file is read again from its start (its passes kept).
TEST(StationValues, TheLogIsReadAgainBeforeEachRow) {
  Files f(kConfig, "SN,HEARTTM\r\nA1,61\r\nB2,62\r\nC3,63\r\nD4,64\r\n");
  const std::string path = f.dir.File("units.jsonl");
  WriteFileBytes(path, LogLine(1, "2026-12-13T10:00:00.000+00:00", "A1", "pass"));
  TUnitValues values;
  ASSERT_EQ(values.Load(f.options, f.Config()), Lines{});
  TStationValues station(values);
  Lines notes;
  station.OnNote = [&notes](const std::string& note) { notes.push_back(note); };
  TRecordLog log;
  ASSERT_EQ(log.Open(path), "");
  ASSERT_EQ(station.ReadLog(log, "ST-1", "", notes), "");
  const auto settle = [&](const std::string& sn) { return station.Settle(1, {sn, "", "", ""}, TModuleFamily{}).Failure; };
  const auto provisioned = [&](const std::string& start) {
    return "already provisioned: unit 2 at " + start + " in " + path + "; pass --retest to provision it again";
  };

  // Another station's pass, appended after the start; a pass without values counts for nothing.
  TRecordLog other;
  ASSERT_EQ(other.Open(path), "");
  ASSERT_EQ(other.Append(LogLine(2, "2026-12-13T10:01:00.000+00:00", "B2", "pass")), "");
  ASSERT_EQ(other.Append(R"({"unit":3,"start":"2026-12-13T10:02:00.000+00:00","sn":"D4","result":"pass","values":null})"
                         "\n"),
            "");
  EXPECT_EQ(settle("B2"), provisioned("2026-12-13T10:01:00.000+00:00"));
  const TStationValues::TSettled d4 = station.Settle(4, {"D4", "", "", ""}, TModuleFamily{});
  EXPECT_EQ(d4.Failure, "");
  EXPECT_EQ(d4.PassedWithoutRow, "unit 3 at 2026-12-13T10:02:00.000+00:00 in " + path);
  EXPECT_EQ(notes, Lines{});

  // Cut shorter, then written anew: read from its start.
  WriteFileBytes(path, LogLine(2, "2026-12-14T08:00:00.000+00:00", "C3", "pass"));
  EXPECT_EQ(settle("C3"), provisioned("2026-12-14T08:00:00.000+00:00"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "the log " + path + " is shorter than when it was read, or was rewritten: it is read again from its start");
  EXPECT_EQ(settle("A1"), "already provisioned: unit 1 at 2026-12-13T10:00:00.000+00:00 in " + path +
                              "; pass --retest to provision it again")
      << "a pass read before is kept";

  // Moved aside and another file put in its place: taken, and the records go there.
  ASSERT_EQ(std::rename(path.c_str(), (path + ".old").c_str()), 0);
  WriteFileBytes(path, "");
  EXPECT_EQ(settle("C3"), provisioned("2026-12-14T08:00:00.000+00:00"));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1], "the log " + path +
                          " was replaced by another file or removed: the records go to the file under its name now, and the passes it holds are read");
  ASSERT_EQ(log.Append(LogLine(5, "2026-12-14T09:00:00.000+00:00", "Z9", "fail")), "");
  EXPECT_EQ(dtu::test::ReadFileBytes(path), LogLine(5, "2026-12-14T09:00:00.000+00:00", "Z9", "fail"));

  // Removed with nothing in its place: made anew, so that no record goes into the removed file.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(log.Append(LogLine(6, "2026-12-14T09:05:00.000+00:00", "Y8", "pass")), "");
  EXPECT_EQ(dtu::test::ReadFileBytes(path), LogLine(6, "2026-12-14T09:05:00.000+00:00", "Y8", "pass"));
}

TEST(StationRecordValues, TheRowIsListedInItsOrderWithoutSecrets) {
  TUnitRecord record;
  EXPECT_TRUE(json::parse(RecordLine(record))["values"].is_null());
  EXPECT_TRUE(json::parse(RecordLine(record))["values_file"].is_null());

  record.ValuesFile = "/line/values.csv";
  record.Values.emplace();
  EXPECT_EQ(json::parse(RecordLine(record))["values"], json::object()) << "a row of the key column alone";
  record.Values = std::vector<std::pair<std::string, std::string>>{
      {"STMSG", Gbk("中文")}, {"cmdpw", "Secret1"}, {"APN", "CMIOT,,"}};
  const std::string line = RecordLine(record);
  EXPECT_EQ(line.find("Secret1"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("values":{"STMSG":"中文","cmdpw":"***","APN":"CMIOT,,"},"values_file":"/line/values.csv",)"),
            std::string::npos)
      << line;
  EXPECT_EQ(line.back(), '\n');
}

}  // namespace
}  // namespace dtu::cli
