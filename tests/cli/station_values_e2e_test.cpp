// Per-unit values end to end: dtuctl station and apply with --values and
// placeholders against dtusim modules that tell their own SN and IMEI. Each
// module gets its own row; one without a row, or whose row went to a unit
// that passed (in this run or an earlier one on the same log), fails at the
// step values with nothing written to it; bad values files exit 2 at start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CtlProcess.h"
#include "support/Sha256.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;
using Lines = std::vector<std::string>;

// NET mode, the advanced parameters shown; the start message names the IMEI.
const char kConfig[] =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\n"
    "[Base]\r\nCMDPW=Line7Pass\r\nSTMSG=dtu-{IMEI}\r\n";

// The first column is SN and the other columns are Cfg.ini keys, with one row per unit. The SOCKA
// cells are quoted because they contain commas. The CMDPW cells are later checked never to appear
// in the log.
const char kValues[] =
    "SN,HEARTTM,SOCKA,CMDPW\r\n"
    "UNIT-A,61,\"TCP,10.0.0.11,5001\",PassA\r\n"
    "UNIT-B,62,\"TCP,10.0.0.12,5002\",PassB\r\n";

// Polls done every 20 ms and returns false once kRunMs of sleep has passed, so a caller's ASSERT
// fails instead of hanging. Only the sleeps are counted, so time spent inside done() makes the
// real wait longer.
bool WaitFor(const std::function<bool()>& done) {
  for (int waited = 0; waited < kRunMs; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The lines of a dtusim transcript that set a value.
Lines SetLines(const std::string& transcript) {
  // Matches only received set commands, "RX AT+", letters, then '='. Queries such as "AT+SN?" and
  // the "+++" line do not match, so an empty result means nothing was written to the module.
  static const std::regex kSet(R"(RX AT\+[A-Za-z]+=)");
  Lines found;
  std::istringstream lines(transcript);
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, kSet)) found.push_back(line);
  return found;
}

// A module plugged into the watched folder: a dtusim whose link is there.
class Plugged {
 public:
  // The dtusim link is placed as folder/name inside the temp dir, so a station watching that
  // folder sees a module appear. The transcript goes to name.txt beside it, and Ok reports whether
  // Start succeeded within kWaitMs.
  Plugged(const TempDir& dir, const std::string& name, Lines args, const std::string& folder = "rig")
      : transcript_(dir.File(name + ".txt")) {
    args.insert(args.end(), {"--link", dir.File(folder + "/" + name), "--transcript", transcript_});
    ok_ = sim_.Start(kSimProgram, args, kWaitMs);
  }
  bool Ok() const { return ok_; }
  std::string Transcript() const { return ReadFileBytes(transcript_); }

 private:
  simpeer::SimProcess sim_;
  std::string transcript_;
  bool ok_ = false;
};

struct Rig {
  TempDir dir;
  std::string config = dir.File("line.ini");
  std::string values = dir.File("values.csv");
  std::string log = dir.File("units.jsonl");
  std::string rig = dir.File("rig");

  explicit Rig(const std::string& configText = kConfig, const std::string& valuesText = kValues) {
    WriteFileBytes(config, configText);
    WriteFileBytes(values, valuesText);
    mkdir(rig.c_str(), 0755);
  }
  Lines Station(const Lines& more) const {
    // Index 4 of this vector is the watched folder, the value after "--dir"; the two-station test
    // overwrites it.
    Lines args{"station", "--config", config, "--dir", rig, "--log", log, "--values", values};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Reads the log afresh on each call, so later calls also see records written since.
  std::vector<json> Records() const {
    std::vector<json> records;
    std::istringstream lines(ReadFileBytes(log));
    for (std::string line; std::getline(lines, line);) records.push_back(json::parse(line));
    return records;
  }
  bool HasRecords(std::size_t n) const {
    return WaitFor([&] {
      const std::string text = ReadFileBytes(log);
      // Each record ends in exactly one '\n', so the newline count is the record count. Waiting
      // for at least n lets a test act only after a given unit is logged.
      return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= n;
    });
  }
};

bool Watching(const CtlBackground& station) {
  // The station writes this line to stderr once it is watching. The tests plug their modules in
  // only after it, unless they pass --include-present.
  return WaitFor([&] { return station.Err().find("for modules; Ctrl+C ends") != std::string::npos; });
}

// Each run exits 2 with its message before anything is watched, and the
// module present is left alone.
void ExpectRefusedAtStart(const Rig& r, const std::vector<std::pair<Lines, std::string>>& runs, const Plugged& present) {
  // Every run must exit 2, show its message and never print the watching line. Afterwards the
  // present module's transcript must hold no "RX " line at all, so not even a query reached it.
  for (const auto& [args, message] : runs) {
    SCOPED_TRACE(message);
    const CtlResult run = RunCtl(r.dir, args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("for modules"), std::string::npos) << run.err;
  }
  EXPECT_EQ(present.Transcript().find("RX "), std::string::npos) << "a module was used";
}

TEST(StationValuesEndToEnd, EachModuleGetsTheValuesOfItsOwnRow) {
  Rig r;
  CtlBackground station(r.dir, r.Station({"--count", "2"}));
  ASSERT_TRUE(Watching(station)) << station.Err();
  Plugged a(r.dir, "a", {"--info", "SN:UNIT-A", "--info", "IMEI:861111111111111"});
  Plugged b(r.dir, "b", {"--info", "SN:UNIT-B", "--info", "IMEI:862222222222222"});
  ASSERT_TRUE(a.Ok() && b.Ok());
  EXPECT_EQ(station.Wait(), 0) << station.Out() << station.Err();

  std::map<std::string, json> bySn;
  // Records are keyed by SN because the two units may finish in either order.
  for (const json& record : r.Records()) bySn[record["sn"].get<std::string>()] = record;
  ASSERT_EQ(bySn.size(), 2u) << ReadFileBytes(r.log);
  for (const auto& [sn, record] : bySn) {
    SCOPED_TRACE(record.dump());
    EXPECT_EQ(record["result"], "pass");
    EXPECT_EQ(record["values_file"], r.values);
    EXPECT_EQ(record["values_sha256"], Sha256Hex(ReadFileBytes(r.values)));
    EXPECT_EQ(record["mismatches"], json::array());
  }
  // The row in its order, the password hidden.
  const std::string log = ReadFileBytes(r.log);
  // The row's values follow the header order without SN, and CMDPW is masked as "***". Because
  // "Pass" is found nowhere, none of PassA, PassB or the config's Line7Pass leaked.
  EXPECT_NE(log.find(R"("values":{"HEARTTM":"61","SOCKA":"TCP,10.0.0.11,5001","CMDPW":"***"})"), std::string::npos)
      << log;
  EXPECT_NE(log.find(R"("values":{"HEARTTM":"62","SOCKA":"TCP,10.0.0.12,5002","CMDPW":"***"})"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Pass"), std::string::npos) << log;

  // What each module was sent, and then read back by the verification.
  const std::string ta = a.Transcript();
  const std::string tb = b.Transcript();
  // dtusim writes CR LF as the escapes \r\n, hence the doubled backslashes in these patterns.
  EXPECT_NE(ta.find("RX AT+HEARTTM=61\\r\\n"), std::string::npos) << ta;
  EXPECT_NE(ta.find("RX AT+SOCKA=TCP,10.0.0.11,5001\\r\\n"), std::string::npos) << ta;
  EXPECT_NE(ta.find("RX AT+CMDPW=PassA\\r\\n"), std::string::npos) << ta;
  // The config's STMSG=dtu-{IMEI} is filled with each module's own IMEI.
  EXPECT_NE(ta.find("RX AT+STMSG=dtu-861111111111111\\r\\n"), std::string::npos) << ta;
  EXPECT_NE(tb.find("RX AT+HEARTTM=62\\r\\n"), std::string::npos) << tb;
  EXPECT_NE(tb.find("RX AT+SOCKA=TCP,10.0.0.12,5002\\r\\n"), std::string::npos) << tb;
  EXPECT_NE(tb.find("RX AT+STMSG=dtu-862222222222222\\r\\n"), std::string::npos) << tb;
  // Neither module received a value from the other's row.
  EXPECT_EQ(ta.find("=62"), std::string::npos) << ta;
  EXPECT_EQ(tb.find("=61"), std::string::npos) << tb;
}

TEST(StationValuesEndToEnd, NoRowOrARowUsedAlreadyFailsAtValuesWithNothingWritten) {
  Rig r;
  std::string firstStart;
  std::string firstId;
  {
    CtlBackground station(r.dir, r.Station({"--count", "3"}));
    ASSERT_TRUE(Watching(station)) << station.Err();
    Plugged a(r.dir, "a", {"--info", "SN:UNIT-A"});
    ASSERT_TRUE(a.Ok());
    // The second UNIT-A module is plugged only after the first record is in the log, so its
    // refusal comes from a logged pass.
    ASSERT_TRUE(r.HasRecords(1)) << station.Err();
    ASSERT_EQ(r.Records()[0]["result"], "pass") << r.Records()[0].dump();
    firstStart = r.Records()[0]["start"].get<std::string>();
    firstId = r.Records()[0]["record_id"].get<std::string>();

    // The same SN again: its row went to unit 1.
    Plugged again(r.dir, "again", {"--info", "SN:UNIT-A"});
    ASSERT_TRUE(again.Ok());
    ASSERT_TRUE(r.HasRecords(2)) << station.Err();
    Plugged stranger(r.dir, "stranger", {"--info", "SN:STRANGER"});
    ASSERT_TRUE(stranger.Ok());
    // Exit 1 because two of the three units failed.
    EXPECT_EQ(station.Wait(), 1) << station.Out() << station.Err();

    const std::vector<json> records = r.Records();
    ASSERT_EQ(records.size(), 3u);
    const json& used = records[1];
    EXPECT_EQ(used["result"], "error") << used.dump();
    EXPECT_EQ(used["step"], "values");
    // No station id was given, so the reason runs straight from the record id to " at " and the
    // start time; compare the retest test, where " at station ST-7, " appears.
    EXPECT_EQ(used["reason"], "already provisioned: record " + firstId + " at " + firstStart + " in " + r.log +
                                  "; pass --retest to provision it again");
    EXPECT_EQ(used["retest"], false);
    // values stays null because nothing was applied, while values_file still names the file.
    EXPECT_TRUE(used["values"].is_null());
    EXPECT_EQ(used["values_file"], r.values);
    const json& none = records[2];
    EXPECT_EQ(none["result"], "error") << none.dump();
    EXPECT_EQ(none["step"], "values");
    EXPECT_EQ(none["reason"], "no row for SN STRANGER in " + r.values);
    EXPECT_TRUE(none["values"].is_null());
    // Identified, then left alone.
    EXPECT_NE(stranger.Transcript().find("RX AT+SN?"), std::string::npos);
    EXPECT_EQ(SetLines(stranger.Transcript()), Lines{}) << stranger.Transcript();
    EXPECT_EQ(SetLines(again.Transcript()), Lines{}) << again.Transcript();
    EXPECT_NE(station.Out().find("FAIL SN STRANGER"), std::string::npos) << station.Out();
    EXPECT_NE(station.Out().find("error in values: no row for SN STRANGER"), std::string::npos) << station.Out();
  }

  // A second run on the same log knows the pass of the first.
  CtlBackground station(r.dir, r.Station({"--count", "2"}));
  ASSERT_TRUE(Watching(station)) << station.Err();
  Plugged a(r.dir, "a2", {"--info", "SN:UNIT-A"});
  Plugged b(r.dir, "b2", {"--info", "SN:UNIT-B"});
  ASSERT_TRUE(a.Ok() && b.Ok());
  EXPECT_EQ(station.Wait(), 1) << station.Out() << station.Err();
  const std::vector<json> records = r.Records();
  ASSERT_EQ(records.size(), 5u);
  std::map<std::string, json> bySn;
  // Records 3 and 4 belong to this run.
  for (std::size_t i = 3; i < records.size(); ++i) bySn[records[i]["sn"].get<std::string>()] = records[i];
  EXPECT_EQ(bySn["UNIT-A"]["step"], "values") << bySn["UNIT-A"].dump();
  EXPECT_EQ(bySn["UNIT-A"]["reason"], "already provisioned: record " + firstId + " at " + firstStart + " in " + r.log +
                                         "; pass --retest to provision it again");
  EXPECT_EQ(SetLines(a.Transcript()), Lines{}) << a.Transcript();
  EXPECT_EQ(bySn["UNIT-B"]["result"], "pass") << bySn["UNIT-B"].dump();
  EXPECT_NE(b.Transcript().find("RX AT+HEARTTM=62\\r\\n"), std::string::npos);
  // Unit numbers start again in each run; the ids never repeat.
  std::set<std::string> ids;
  for (const json& record : records) {
    ASSERT_TRUE(record["record_id"].is_string()) << record.dump();
    const std::string id = record["record_id"].get<std::string>();
    // Each id must be a version 4 UUID: the 13th hex digit is 4 and the 17th is 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), records.size());
  // Both runs numbered their first unit the same, while all five ids differ.
  EXPECT_EQ(records[0]["unit"], records[3]["unit"]);
}

TEST(StationValuesEndToEnd, RetestProvisionsAUnitThatPassedAgainAndSaysSo) {
  Rig r;
  std::string firstId, firstStart;
  {
    CtlBackground station(r.dir, r.Station({"--count", "1", "--station-id", "ST-7"}));
    ASSERT_TRUE(Watching(station)) << station.Err();
    Plugged a(r.dir, "a", {"--info", "SN:UNIT-A"});
    ASSERT_TRUE(a.Ok());
    EXPECT_EQ(station.Wait(), 0) << station.Out() << station.Err();
    ASSERT_EQ(r.Records().size(), 1u);
    firstId = r.Records()[0]["record_id"].get<std::string>();
    firstStart = r.Records()[0]["start"].get<std::string>();
  }
  // Another station on the same log refuses it, naming the first pass's record and station.
  {
    CtlBackground station(r.dir, r.Station({"--count", "1", "--station-id", "ST-8"}));
    ASSERT_TRUE(Watching(station)) << station.Err();
    Plugged a(r.dir, "a2", {"--info", "SN:UNIT-A"});
    ASSERT_TRUE(a.Ok());
    EXPECT_EQ(station.Wait(), 1) << station.Out() << station.Err();
    ASSERT_EQ(r.Records().size(), 2u);
    // With a station id on the earlier record, the reason adds "at station ST-7, " before the
    // start time.
    EXPECT_EQ(r.Records()[1]["reason"], "already provisioned: record " + firstId + " at station ST-7, " + firstStart +
                                            " in " + r.log + "; pass --retest to provision it again");
    EXPECT_EQ(SetLines(a.Transcript()), Lines{}) << a.Transcript();
  }
  // --retest: provisioned again with its row, and the record says so.
  CtlBackground station(r.dir, r.Station({"--count", "2", "--station-id", "ST-8", "--retest"}));
  ASSERT_TRUE(Watching(station)) << station.Err();
  Plugged a(r.dir, "a3", {"--info", "SN:UNIT-A"});
  Plugged b(r.dir, "b3", {"--info", "SN:UNIT-B"});
  ASSERT_TRUE(a.Ok() && b.Ok());
  EXPECT_EQ(station.Wait(), 0) << station.Out() << station.Err();
  const std::vector<json> records = r.Records();
  ASSERT_EQ(records.size(), 4u);
  std::map<std::string, json> bySn;
  for (std::size_t i = 2; i < records.size(); ++i) bySn[records[i]["sn"].get<std::string>()] = records[i];
  EXPECT_EQ(bySn["UNIT-A"]["result"], "pass") << bySn["UNIT-A"].dump();
  EXPECT_EQ(bySn["UNIT-A"]["retest"], true);
  EXPECT_NE(a.Transcript().find("RX AT+HEARTTM=61\\r\\n"), std::string::npos) << a.Transcript();
  EXPECT_EQ(bySn["UNIT-B"]["result"], "pass") << bySn["UNIT-B"].dump();
  EXPECT_EQ(bySn["UNIT-B"]["retest"], false) << "it had not passed before";
  EXPECT_EQ(records[0]["retest"], false);
}

// Stations on two folders share the log and the values file: a row passed
// at one after the other started, or under way at one, is refused at the
// other; a claim left by a station that died blocks nothing.
TEST(StationValuesEndToEnd, StationsSharingALogGiveEachRowOnce) {
  Rig r;
  const std::string rig2 = r.dir.File("rig2");
  mkdir(rig2.c_str(), 0755);
  // A one-hour reply timeout keeps station 1 waiting on the unanswered HEARTTM for the whole test.
  // With no --count it runs until it is killed.
  Lines first = r.Station({"--station-id", "ST-1", "--reply-timeout", "3600000"});
  Lines second = r.Station({"--station-id", "ST-2", "--count", "3"});
  second[4] = rig2;
  CtlBackground one(r.dir, first);
  CtlBackground two(r.dir, second);
  ASSERT_TRUE(Watching(one)) << one.Err();
  ASSERT_TRUE(Watching(two)) << two.Err();

  // Unit A at station 1 stays under way: its HEARTTM line is never answered.
  Plugged stuck(r.dir, "a1", {"--info", "SN:UNIT-A", "--silent", "HEARTTM:1000000"});
  ASSERT_TRUE(stuck.Ok());
  // Waiting until the HEARTTM set line arrives shows station 1 is past the values step, holding
  // UNIT-A's row, before a2 appears at station 2.
  ASSERT_TRUE(WaitFor([&] { return stuck.Transcript().find("RX AT+HEARTTM=") != std::string::npos; }));
  Plugged a2(r.dir, "a2", {"--info", "SN:UNIT-A"}, "rig2");
  ASSERT_TRUE(a2.Ok());
  // The first logged record is station 2's refusal, because station 1's unit never finishes.
  ASSERT_TRUE(r.HasRecords(1)) << two.Err();
  const json underWay = r.Records()[0];
  EXPECT_EQ(underWay["station_id"], "ST-2") << underWay.dump();
  EXPECT_EQ(underWay["step"], "values");
  const std::string reason = underWay["reason"].get<std::string>();
  // The host part is optional and the time pattern is loose; the reason also names the shared log.
  EXPECT_TRUE(std::regex_match(reason, std::regex("the row for SN UNIT-A is under way at station ST-1( on host .+)? "
                                                   "since [0-9T:.+-]+, sharing the log " + r.log)))
      << reason;
  EXPECT_EQ(SetLines(a2.Transcript()), Lines{}) << a2.Transcript();

  // Unit B passes at station 1 after station 2 started: refused there.
  Plugged b1(r.dir, "b1", {"--info", "SN:UNIT-B"});
  ASSERT_TRUE(b1.Ok());
  ASSERT_TRUE(r.HasRecords(2)) << one.Err();
  const json passed = r.Records()[1];
  ASSERT_EQ(passed["result"], "pass") << passed.dump();
  Plugged b2(r.dir, "b2", {"--info", "SN:UNIT-B"}, "rig2");
  ASSERT_TRUE(b2.Ok());
  ASSERT_TRUE(r.HasRecords(3)) << two.Err();
  // B's pass was logged after station 2 started, and station 2 still finds it in the log.
  EXPECT_EQ(r.Records()[2]["reason"], "already provisioned: record " + passed["record_id"].get<std::string>() +
                                          " at station ST-1, " + passed["start"].get<std::string>() + " in " + r.log +
                                          "; pass --retest to provision it again");
  EXPECT_EQ(SetLines(b2.Transcript()), Lines{}) << b2.Transcript();

  // Station 1 dies with unit A under way: its claim is left, and blocks nothing.
  one.Kill();
  Plugged a3(r.dir, "a3", {"--info", "SN:UNIT-A"}, "rig2");
  ASSERT_TRUE(a3.Ok());
  // Station 2 took three units; the first two were refused, hence exit 1.
  EXPECT_EQ(two.Wait(), 1) << two.Out() << two.Err();
  const std::vector<json> records = r.Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3]["result"], "pass") << records[3].dump();
  EXPECT_NE(a3.Transcript().find("RX AT+HEARTTM=61\\r\\n"), std::string::npos) << a3.Transcript();
  // Its record written, station 2's claim went too.
  EXPECT_EQ(ReadFileBytes(r.log + ".claims"), "");
}

// A unit that passed in a run without values never got its row: a later run
// with values gives it the row, and its record names that pass.
TEST(StationValuesEndToEnd, APassWithoutValuesDoesNotHoldTheRow) {
  Rig r;
  // This first run has no --values, so the pass below records no values.
  Lines plain{"station", "--config", r.config, "--dir", r.rig, "--log", r.log, "--count", "1"};
  {
    CtlBackground station(r.dir, plain);
    ASSERT_TRUE(Watching(station)) << station.Err();
    Plugged a(r.dir, "a", {"--info", "SN:UNIT-A"});
    ASSERT_TRUE(a.Ok());
    EXPECT_EQ(station.Wait(), 0) << station.Out() << station.Err();
  }
  ASSERT_EQ(r.Records().size(), 1u);
  const json first = r.Records()[0];
  ASSERT_EQ(first["result"], "pass") << first.dump();
  ASSERT_TRUE(first["values"].is_null());

  CtlBackground station(r.dir, r.Station({"--count", "1"}));
  ASSERT_TRUE(Watching(station)) << station.Err();
  Plugged a(r.dir, "a2", {"--info", "SN:UNIT-A"});
  ASSERT_TRUE(a.Ok());
  EXPECT_EQ(station.Wait(), 0) << station.Out() << station.Err();
  ASSERT_EQ(r.Records().size(), 2u);
  const json second = r.Records()[1];
  EXPECT_EQ(second["result"], "pass") << second.dump();
  EXPECT_EQ(second["values"]["HEARTTM"], "61");
  EXPECT_EQ(second["retest"], false);
  // passed_without_values names the earlier pass in the same form as the refusal reasons, without
  // the --retest hint. It does not block the row.
  EXPECT_EQ(second["passed_without_values"],
            "record " + first["record_id"].get<std::string>() + " at " + first["start"].get<std::string>() + " in " + r.log);
  EXPECT_NE(a.Transcript().find("RX AT+HEARTTM=61\\r\\n"), std::string::npos) << a.Transcript();
  EXPECT_TRUE(r.Records()[0]["passed_without_values"].is_null());
}

TEST(StationValuesEndToEnd, APlaceholderTheModuleCannotFillFailsAtValues) {
  // No values file: the placeholders alone.
  Rig r("[WKMOD]\r\nWKMOD=NET\r\n[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,{MEID}.example,5000\r\n");
  Plugged refusing(r.dir, "refusing", {"--info", "SN:NO-MEID", "--err", "MEID"});
  Plugged good(r.dir, "good", {"--info", "SN:GOOD", "--info", "MEID:A100000000000B"});
  ASSERT_TRUE(refusing.Ok() && good.Ok());
  // No --values is given, so only placeholders are filled. Both modules are present before the
  // start, and --include-present takes them.
  const CtlResult run = RunCtl(r.dir, {"station", "--config", r.config, "--dir", r.rig, "--log", r.log,
                                       "--include-present", "--count", "2"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  std::map<std::string, json> bySn;
  for (const json& record : r.Records()) bySn[record["sn"].get<std::string>()] = record;
  const json& failed = bySn["NO-MEID"];
  EXPECT_EQ(failed["result"], "error") << failed.dump();
  EXPECT_EQ(failed["step"], "values");
  // The refusing module, started with --err MEID, gives no MEID, so SOCKA's {MEID} cannot be
  // filled and nothing is sent.
  EXPECT_EQ(failed["reason"], "SOCKA names {MEID}, which the module did not give");
  EXPECT_TRUE(failed["values"].is_null());
  // values_file is null because this run had no --values.
  EXPECT_TRUE(failed["values_file"].is_null());
  EXPECT_EQ(SetLines(refusing.Transcript()), Lines{}) << refusing.Transcript();
  EXPECT_EQ(bySn["GOOD"]["result"], "pass") << bySn["GOOD"].dump();
  EXPECT_NE(good.Transcript().find("RX AT+SOCKA=TCP,A100000000000B.example,5000\\r\\n"), std::string::npos);
}

TEST(StationValuesEndToEnd, BadValuesExitWithTwoBeforeAnythingIsWatched) {
  Rig r;
  Plugged present(r.dir, "present", {"--info", "SN:UNIT-A"});
  ASSERT_TRUE(present.Ok());
  WriteFileBytes(r.dir.File("unknown.csv"), "SN,HEARTTM,NOSUCHKEY\r\nUNIT-A,61,x\r\n");
  WriteFileBytes(r.dir.File("header.csv"), "SN,HEARTTM\r\n");
  WriteFileBytes(r.dir.File("twice.csv"), "SN,HEARTTM\r\nUNIT-A,61\r\nUNIT-A,62\r\n");
  WriteFileBytes(r.dir.File("brace.csv"), "SN,STMSG\r\nUNIT-A,dtu-{IMEI\r\n");
  WriteFileBytes(r.dir.File("brace.ini"), "[WKMOD]\r\nWKMOD=NET\r\n[Base]\r\nSTMSG=dtu-{SERIAL}\r\n");
  // Saved as UTF-8 (Notepad's default), or by a spreadsheet that took the SNs for numbers.
  WriteFileBytes(r.dir.File("utf8.csv"), "SN,STMSG\r\nUNIT-A,\xE6\xAC\xA2\xE8\xBF\x8E\r\n");
  WriteFileBytes(r.dir.File("utf8.ini"), "[WKMOD]\r\nWKMOD=NET\r\n[Base]\r\nSTMSG=\xE6\xAC\xA2\xE8\xBF\x8E\r\n");
  WriteFileBytes(r.dir.File("number.csv"), "SN,STMSG\r\nUNIT-A,x\r\n1.20173E+18,y\r\n");
  WriteFileBytes(r.dir.File("blanks.csv"), "SN,HEARTTM\r\nUNIT-A,61\r\n UNIT-A ,62\r\n");
  // The NUL byte is built as a std::string because a literal with an embedded "\0" would end at
  // that byte when concatenated.
  const std::string nul(1, '\0');
  WriteFileBytes(r.dir.File("nul.csv"), "SN,STMSG\r\nUNIT-A,x" + nul + "y\r\n");
  WriteFileBytes(r.dir.File("nul.ini"), "[WKMOD]\r\nWKMOD=NET\r\n[Base]\r\nSTMSG=x" + nul + "y\r\n");
  const auto station = [&](const std::string& config, const std::string& values) {
    return Lines{"station", "--config", config, "--dir", r.rig, "--include-present", "--values", values};
  };
  const std::vector<std::pair<Lines, std::string>> cases = {
      {station(r.config, r.dir.File("missing.csv")), "dtuctl: cannot read " + r.dir.File("missing.csv") + ": "},
      {station(r.config, r.dir.File("unknown.csv")),
       "dtuctl: " + r.dir.File("unknown.csv") + " line 1: \"NOSUCHKEY\" is no parameter key of Cfg.ini\n"},
      {station(r.config, r.dir.File("header.csv")), "dtuctl: " + r.dir.File("header.csv") + " holds no rows"},
      {station(r.config, r.dir.File("twice.csv")),
       "dtuctl: " + r.dir.File("twice.csv") + " line 3: SN UNIT-A has a row on line 2 already\n"},
      {station(r.config, r.dir.File("brace.csv")),
       "dtuctl: " + r.dir.File("brace.csv") + " line 2: STMSG=\"dtu-{IMEI\": a \"{\" without its \"}\""},
      {station(r.dir.File("brace.ini"), r.values),
       "dtuctl: " + r.dir.File("brace.ini") + ": STMSG=\"dtu-{SERIAL}\": {SERIAL} names no identity"},
      {station(r.config, r.dir.File("utf8.csv")),
       "dtuctl: " + r.dir.File("utf8.csv") + " looks like UTF-8; save it as GBK, or pass --encoding utf-8\n"},
      {station(r.dir.File("utf8.ini"), r.values),
       "dtuctl: " + r.dir.File("utf8.ini") + " looks like UTF-8; save it as GBK, or pass --encoding utf-8\n"},
      {station(r.config, r.dir.File("number.csv")),
       "dtuctl: " + r.dir.File("number.csv") + " line 3: SN 1.20173E+18 is in scientific notation"},
      {station(r.config, r.dir.File("blanks.csv")),
       "dtuctl: " + r.dir.File("blanks.csv") +
           " line 3: SN UNIT-A has a row on line 2 already (the blanks around a cell do not count)\n"},
      {station(r.config, r.dir.File("nul.csv")),
       "dtuctl: " + r.dir.File("nul.csv") + " line 2: the value of STMSG holds a NUL byte\n"},
      {station(r.dir.File("nul.ini"), r.values),
       "dtuctl: " + r.dir.File("nul.ini") + ": the value of STMSG holds a NUL byte\n"},
      {Lines{"apply", "--port", "/dev/null", "--port", "/dev/zero", "--config", r.config, "--values", r.values},
       "dtuctl: apply --values takes one --port\n"},
  };
  ExpectRefusedAtStart(r, cases, present);
}

TEST(ApplyValuesEndToEnd, OnePortGetsItsRowAndItsIdentityInThePlaceholders) {
  TempDir dir;
  WriteFileBytes(dir.File("line.ini"), kConfig);
  WriteFileBytes(dir.File("values.csv"), kValues);
  Module unit({"--info", "SN:UNIT-B", "--info", "IMEI:862222222222222", "--transcript", dir.File("unit.txt")});
  ASSERT_TRUE(unit.Ok());
  const CtlResult run = RunCtl(dir, {"apply", "--port", unit.Path(), "--config", dir.File("line.ini"), "--values",
                                     dir.File("values.csv"), "--verify"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("parameters applied and verified"), std::string::npos) << run.out;
  // Values reads the module's stored values. UNIT-B's row fills HEARTTM, SOCKA and CMDPW, and its
  // IMEI fills STMSG.
  EXPECT_EQ(unit.Values({"HEARTTM", "SOCKA", "STMSG", "CMDPW"}),
            (Lines{"62", "TCP,10.0.0.12,5002", "dtu-862222222222222", "PassB"}));
  // The identity it needs, asked after entering the configuration state and before the first value.
  const std::string t = ReadFileBytes(dir.File("unit.txt"));
  // The transcript order must be "+++" first, then the SN and IMEI queries, then the first set
  // line, WKMOD.
  const std::size_t sn = t.find("RX AT+SN?");
  const std::size_t imei = t.find("RX AT+IMEI?");
  const std::size_t firstSet = t.find("RX AT+WKMOD=");
  ASSERT_NE(sn, std::string::npos) << t;
  ASSERT_NE(imei, std::string::npos) << t;
  EXPECT_LT(t.find("RX +++"), sn);
  EXPECT_LT(sn, firstSet);
  EXPECT_LT(imei, firstSet);
}

TEST(ApplyValuesEndToEnd, AModuleWithoutItsRowOrIdentityIsLeftAlone) {
  TempDir dir;
  WriteFileBytes(dir.File("line.ini"), kConfig);
  WriteFileBytes(dir.File("values.csv"), kValues);
  WriteFileBytes(dir.File("plain.ini"), "[WKMOD]\r\nWKMOD=NET\r\n[Heart]\r\nHEARTEN=ON\r\nHEARTTM=45\r\n");
  Module stranger({"--info", "SN:NOBODY", "--transcript", dir.File("stranger.txt")});
  Module mute({"--info", "SN:UNIT-A", "--err", "IMEI", "--transcript", dir.File("mute.txt")});
  Module plain({"--transcript", dir.File("plain.txt")});
  ASSERT_TRUE(stranger.Ok() && mute.Ok() && plain.Ok());

  const CtlResult noRow = RunCtl(dir, {"apply", "--port", stranger.Path(), "--config", dir.File("line.ini"),
                                       "--values", dir.File("values.csv")});
  // A missing row exits 2, and the message says nothing was written.
  EXPECT_EQ(noRow.exitCode, 2) << noRow.err;
  EXPECT_NE(noRow.err.find(stranger.Path() + ": no row for SN NOBODY in " + dir.File("values.csv") +
                           "; not applied: nothing was written\n"),
            std::string::npos)
      << noRow.err;
  EXPECT_EQ(SetLines(ReadFileBytes(dir.File("stranger.txt"))), Lines{});

  // Its row is there, but the placeholder's IMEI is not.
  const CtlResult noImei = RunCtl(dir, {"apply", "--port", mute.Path(), "--config", dir.File("line.ini"),
                                        "--values", dir.File("values.csv"), "--json"});
  // A missing IMEI exits 1 and reports the failure in the JSON result; again no set line reached
  // the module.
  EXPECT_EQ(noImei.exitCode, 1) << noImei.err;
  const json result = json::parse(noImei.out)["results"][0];
  EXPECT_EQ(result["failure"], "STMSG names {IMEI}, which the module did not give; not applied: nothing was written");
  EXPECT_EQ(SetLines(ReadFileBytes(dir.File("mute.txt"))), Lines{});

  // Without values or placeholders no identity is asked for.
  const CtlResult same = RunCtl(dir, {"apply", "--port", plain.Path(), "--config", dir.File("plain.ini")});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  const std::string t = ReadFileBytes(dir.File("plain.txt"));
  EXPECT_NE(t.find("RX AT+HEARTTM=45"), std::string::npos) << t;
  EXPECT_EQ(t.find("RX AT+SN?"), std::string::npos) << t;
  EXPECT_EQ(t.find("RX AT+IMEI?"), std::string::npos) << t;
}

// The window's way with the sample Cfg.ini: the advanced parameters hidden,
// the registration off.
const char kBasicConfig[] =
    "[System]\r\nShowMore=OFF\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n"
    "[Reg]\r\nREGEN=OFF\r\n"
    "[Base]\r\nUARTFT=60\r\nSTMSG=hello {SN}\r\nAPN=iot.win,,\r\n";

TEST(ApplyValuesEndToEnd, KeysLeftOutAreNamedAndTheRowsValuesComparedAllTheSame) {
  TempDir dir;
  WriteFileBytes(dir.File("line.ini"), kBasicConfig);
  WriteFileBytes(dir.File("values.csv"), "SN,APN,REGDT\r\nUNIT-A,\"iot.plant1,,\",dtu-{IMEI}\r\n");
  Module unit({"--info", "SN:UNIT-A", "--info", "IMEI:861111111111111", "--transcript", dir.File("unit.txt")});
  ASSERT_TRUE(unit.Ok());
  const Lines before = unit.Values({"APN", "STMSG", "REGDT"});

  // Without values the run exits 0 even though STMSG and APN are skipped; stdout names them with
  // the reason.
  const CtlResult plain = RunCtl(dir, {"apply", "--port", unit.Path(), "--config", dir.File("line.ini"), "--verify"});
  EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
  EXPECT_NE(plain.out.find(unit.Path() + ": parameters applied and verified: "), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find(" sent and verified; not sent (ShowMore=OFF in [System]): STMSG, APN\n"), std::string::npos)
      << plain.out;

  // The row's values left out are compared: the module still has its own.
  const CtlResult row = RunCtl(dir, {"apply", "--port", unit.Path(), "--config", dir.File("line.ini"), "--values",
                                     dir.File("values.csv"), "--verify", "--save-default", "--json"});
  EXPECT_EQ(row.exitCode, 1) << row.out << row.err;
  const json result = json::parse(row.out)["results"][0];
  EXPECT_EQ(result["not_sent"], json::parse(R"([{"key":"STMSG","reason":"ShowMore=OFF in [System]"},
                                                {"key":"APN","reason":"ShowMore=OFF in [System]"},
                                                {"key":"REGDT","reason":"REGEN=OFF in [Reg]"}])"));
  EXPECT_EQ(result["verification"]["not_sent"], result["not_sent"]);
  // wanted for REGDT is the row's value after filling, in the form it would go on the wire, not
  // the row's text.
  EXPECT_EQ(result["verification"]["mismatches"],
            json::parse(R"([{"key":"APN","wanted":"iot.plant1,,","got":")" + before[0] +
                        R"("},{"key":"REGDT","wanted":"6474752D383631313131313131313131313131","got":")" + before[2] +
                        R"("}])"));

  EXPECT_EQ(unit.Values({"APN", "STMSG", "REGDT"}), before);
  const std::string t = ReadFileBytes(dir.File("unit.txt"));
  EXPECT_NE(t.find("RX AT+UARTFT=60\\r\\n"), std::string::npos) << t;
  // No CFGTF line reached the module either, though --save-default was given.
  for (const char* never : {"RX AT+APN=", "RX AT+STMSG=", "RX AT+REGDT=", "RX AT+CFGTF"})
    EXPECT_EQ(t.find(never), std::string::npos) << never;
}

TEST(StationValuesEndToEnd, KeysItWouldNotSendRefuseTheStartUnlessAccepted) {
  Rig r(kBasicConfig, "SN,REGDT\r\nUNIT-A,dtu-{IMEI}\r\n");
  WriteFileBytes(r.dir.File("hex.ini"),
                 "[System]\r\nShowMore=ON\r\nRegDtHex=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
                 "[Reg]\r\nREGEN=ON\r\nREGTP=USER\r\nREGDT=dtu-{SN}\r\n");
  Plugged present(r.dir, "present", {"--info", "SN:UNIT-A", "--info", "IMEI:861111111111111"});
  ASSERT_TRUE(present.Ok());
  const Lines station{"station", "--dir", r.rig, "--include-present", "--log", r.log, "--count", "1"};
  const auto with = [&](const Lines& more) {
    Lines args = station;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // The ShowMore-hidden keys refuse the start unless --basic-only is given. A values row key that
  // would not be sent refuses the start even with --basic-only. A non-hex REGDT under RegDtHex=ON
  // is refused as well.
  const std::vector<std::pair<Lines, std::string>> refused = {
      {with({"--config", r.config}),
       "dtuctl: " + r.config +
           ": not sent (ShowMore=OFF in [System]): STMSG, APN; set ShowMore=ON in [System] or switch the group on "
           "to send them, or pass --basic-only to provision without them\n"},
      {with({"--config", r.config, "--values", r.values, "--basic-only"}),
       "dtuctl: " + r.values + " line 2: not sent (REGEN=OFF in [Reg]): REGDT; a values row exists only to be sent"},
      {with({"--config", r.dir.File("hex.ini")}),
       "dtuctl: " + r.dir.File("hex.ini") +
           ": REGDT=\"dtu-{SN}\" is not hex digits in pairs, yet RegDtHex=ON in [System] sends it as it stands; with "
           "RegDtHex=OFF it is sent as text\n"},
  };
  ExpectRefusedAtStart(r, refused, present);

  // Accepted: named at start, kept in the record, and not sent.
  const CtlResult basic = RunCtl(r.dir, with({"--config", r.config, "--basic-only"}));
  EXPECT_EQ(basic.exitCode, 0) << basic.err;
  EXPECT_NE(basic.err.find("dtuctl: " + r.config + ": not sent (ShowMore=OFF in [System]): STMSG, APN\n"),
            std::string::npos)
      << basic.err;
  const std::vector<json> records = r.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["result"], "pass") << records[0].dump();
  EXPECT_EQ(records[0]["not_sent"], json::parse(R"([{"key":"STMSG","reason":"ShowMore=OFF in [System]"},
                                                    {"key":"APN","reason":"ShowMore=OFF in [System]"}])"));
  const std::string t = present.Transcript();
  EXPECT_NE(t.find("RX AT+UARTFT=60\\r\\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("RX AT+APN="), std::string::npos) << t;
  EXPECT_EQ(t.find("RX AT+STMSG="), std::string::npos) << t;
}

}  // namespace
}  // namespace dtu::cli::test
