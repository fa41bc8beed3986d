// dtuctl station end to end: the program watches a temporary folder in which
// dtusim modules put their links, one after another and several at once,
// and its records, lines and exit status are checked; apply --verify on one
// port.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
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

// NET mode with socket A and the heartbeat, the advanced parameters shown.
const char kNetConfig[] =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\nHEARTDT=414243\r\n"
    "[Base]\r\nUARTFT=100\r\nCMDPW=Line7Pass\r\nSTMSG=line 7\r\nAPN=CMIOT,,\r\n";

// A running dtuctl station, its output in files.
class Station {
 public:
  // Both output files are truncated on open, so a second Station in the same folder starts with
  // empty output and never sees the first one's lines. Out and Err reread these files on each
  // call, which lets a test poll the output while the program still runs. Standard input is
  // /dev/null, so the program never waits on the test for input.
  Station(const TempDir& dir, const Lines& args) : out_(dir.File("station.out")), err_(dir.File("station.err")) {
    const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Lines argv{kCtlProgram, "station"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = simpeer::Spawn(argv, in, out, err);
    close(in);
    close(out);
    close(err);
  }
  ~Station() {
    // Wait sets pid_ to -1, so once a test has waited, the destructor does nothing.
    if (pid_ > 0) simpeer::WaitExit(pid_, 0);  // kills one left running
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Until it watches: a module that comes earlier is one present at start.
  bool Watching() {
    // The watch message goes to stderr, which is reread on every poll. A false result means the
    // message did not show within kRunMs, for example because the program ended early on bad
    // input.
    return WaitFor([this] { return Err().find("for modules; Ctrl+C ends") != std::string::npos; });
  }
  // The exit status, or -1 when it was killed or did not end in time.
  int Wait() {
    // Returns -1 when Wait has already run or the spawn gave no process.
    if (pid_ <= 0) return -1;
    const int status = simpeer::WaitExit(pid_, kRunMs);
    // Cleared before the status is read, so the process is reaped only once, by this call or by
    // the destructor.
    pid_ = -1;
    // A process that ended on a signal is not WIFEXITED and gives -1, just like one that did not
    // end in time. Only a normal exit gives its code, such as 0 for all passed, 1 for a failure,
    // or 2 for bad input.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Meant to be called before Wait, while pid_ still holds the spawned process.
  void Signal(int sig) const { kill(pid_, sig); }
  std::string Out() const { return ReadFileBytes(out_); }
  std::string Err() const { return ReadFileBytes(err_); }

  // A static poll that any test uses for conditions that have nothing to do with the station, such
  // as record counts or transcripts.
  static bool WaitFor(const std::function<bool()>& done) {
    // The condition is checked before each 20 ms sleep. One already true returns at once, and
    // otherwise it gets about kRunMs / 20 tries.
    for (int waited = 0; waited < kRunMs; waited += 20) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  // The paths of station.out and station.err in the test folder, kept so Out and Err can reread
  // them.
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
};

// A module plugged into the watched folder: a dtusim whose link is there.
class Unit {
 public:
  // The simulator is told to put its link at rig/<name> inside the watched folder, and to write
  // what it read and sent to <name>.txt. Two Units with the same name in one folder therefore
  // share both the link path and the transcript.
  Unit(const TempDir& dir, const std::string& name, Lines args) : transcript_(dir.File(name + ".txt")) {
    args.insert(args.end(), {"--link", dir.File("rig/" + name), "--transcript", transcript_});
    // A failed start is only recorded here; each test checks it with Ok before relying on the
    // link.
    ok_ = sim_.Start(kSimProgram, args, kWaitMs);
  }
  bool Ok() const { return ok_; }
  // Pulled out: the program ends and its link goes.
  void Unplug() { sim_.Stop(); }
  // Reread on each call, so it can be polled while the simulator runs, or read after it has
  // stopped.
  std::string Transcript() const { return ReadFileBytes(transcript_); }
  const std::string& TranscriptPath() const { return transcript_; }

 private:
  // Its destructor ends the simulator. That is how a Unit going out of scope unplugs the module.
  simpeer::SimProcess sim_;
  std::string transcript_;
  bool ok_ = false;
};

// The members are initialised in declaration order, so dir has to stay first: config, log and rig
// are all built from dir.File.
struct Fixture {
  TempDir dir;
  std::string config = dir.File("line.ini");
  std::string log = dir.File("units.jsonl");
  std::string rig = dir.File("rig");

  // The rig folder is created empty before any Unit links into it or any Station watches it.
  explicit Fixture(const std::string& configText = kNetConfig) {
    WriteFileBytes(config, configText);
    mkdir(rig.c_str(), 0755);
  }
  // Puts the flags every station run shares in front of the ones a test adds.
  Lines Args(const Lines& more) const {
    Lines args{"--config", config, "--dir", rig, "--log", log};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Each line of the log is parsed as one JSON record, in the order they were written. Tests call
  // it only after the station ended or a count was reached, since a half-written last line would
  // not parse.
  std::vector<json> Records() const {
    std::vector<json> records;
    std::istringstream lines(ReadFileBytes(log));
    for (std::string line; std::getline(lines, line);) records.push_back(json::parse(line));
    return records;
  }
  // Counts newlines instead of parsing, so a record counts only once its closing newline has been
  // written. That makes it safe to poll while the station is still writing.
  std::size_t RecordCount() const {
    const std::string text = ReadFileBytes(log);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  // The records by SN.
  std::map<std::string, json> BySn() const {
    // The key is each record's "sn". A second record with the same SN replaces the first, which
    // shows up as a smaller map.
    std::map<std::string, json> bySn;
    for (const json& r : Records()) bySn[r["sn"].get<std::string>()] = r;
    return bySn;
  }
};

// The search resumes one character after each hit, so overlapping matches count. For example, "aa"
// occurs 3 times in "aaaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(StationEndToEnd, ModulesOneAfterAnotherOnOneSlotAreEachANewUnit) {
  Fixture f;
  // With --count 3 the station ends by itself after three units, which is why Wait can expect exit
  // 0 without a signal.
  Station station(f.dir, f.Args({"--count", "3", "--save-default", "--restart"}));
  ASSERT_TRUE(station.Watching()) << station.Err();
  std::vector<std::string> transcripts;
  for (int i = 1; i <= 3; ++i) {
    // A new Unit with the same link name each round. Its destructor at the end of the round
    // unplugs it, so the next one is a new device on the same path. Only the second round uses
    // family kind1.
    Unit unit(f.dir, "slot", {"--info", "SN:UNIT-" + std::to_string(i), "--family", i == 2 ? "kind1" : "kind3"});
    ASSERT_TRUE(unit.Ok());
    // The round waits for this unit's record before the unit is unplugged. Otherwise the station
    // could see the module leave while it was still working on it.
    ASSERT_TRUE(Station::WaitFor([&] { return f.RecordCount() >= static_cast<std::size_t>(i); })) << station.Err();
    // Its line comes after its record.
    ASSERT_TRUE(Station::WaitFor([&] { return station.Out().find("UNIT-" + std::to_string(i)) != std::string::npos; }));
    // Copied while the simulator is still alive, before the round ends and unplugs it.
    transcripts.push_back(unit.Transcript());
  }
  EXPECT_EQ(station.Wait(), 0) << station.Err();

  const std::vector<json> records = f.Records();
  ASSERT_EQ(records.size(), 3u);
  for (int i = 1; i <= 3; ++i) {
    // Records are written in unit order here, because each unit finishes before the next is
    // plugged in.
    const json& r = records[i - 1];
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(r["unit"], i);
    EXPECT_EQ(r["sn"], "UNIT-" + std::to_string(i));
    // The port is the link's path in the watched folder.
    EXPECT_EQ(r["port"], f.rig + "/slot");
    EXPECT_TRUE(r["by_id"].is_null());
    EXPECT_EQ(r["config"], f.config);
    EXPECT_EQ(r["iccid"], "89860117851054123456");
    EXPECT_EQ(r["imei"], "868323021234567");
    EXPECT_EQ(r["meid"], "A1000049ABCDEF");
    EXPECT_EQ(r["result"], "pass");
    EXPECT_TRUE(r["step"].is_null());
    EXPECT_TRUE(r["reason"].is_null());
    EXPECT_EQ(r["interrupted"], false);
    EXPECT_EQ(r["mismatches"], json::array());
    EXPECT_EQ(r["not_verified"], json::array());  // NET mode: the query reads every value sent
    EXPECT_EQ(r["errors"], json::array());
    EXPECT_EQ(r["saved_default"], true);
    EXPECT_EQ(r["restarted"], true);
    EXPECT_LE(r["start"].get<std::string>(), r["end"].get<std::string>());
    EXPECT_GT(r["seconds"].get<double>(), 0.0);
    if (i > 1) {
      // Units on one slot do not overlap: each starts no earlier than the previous one ended.
      EXPECT_GE(r["start"].get<std::string>(), records[i - 2]["end"].get<std::string>());
    }
  }
  // The older family answers the version query with its hardware version,
  // which is then its version.
  EXPECT_EQ(records[0]["firmware"], "V2.2.6");
  // The first round ran family kind3, whose firmware and hardware versions differ.
  EXPECT_EQ(records[0]["hardware"], "V2.4.0");
  // The second round ran kind1, one of the families whose version query answers with the hardware
  // version, so both fields hold the same value.
  EXPECT_EQ(records[1]["firmware"], "V1.0.5");
  EXPECT_EQ(records[1]["hardware"], "V1.0.5");

  // Saved after the verification's queries, restarted after saving.
  for (const std::string& t : transcripts) {
    // rfind finds the last set and the last query in the transcript, while find finds the first
    // save and the first restart. The \\r\\n in the literals matches CR LF as the transcript
    // writes them, as escaped text.
    const std::size_t lastSet = t.rfind("RX AT+APN=");
    const std::size_t lastQuery = t.rfind("RX AT+HTPFLT?");
    const std::size_t save = t.find("RX AT+CFGTF\\r\\n");
    const std::size_t restart = t.find("RX AT+Z\\r\\n");
    ASSERT_NE(lastSet, std::string::npos);
    EXPECT_LT(lastSet, lastQuery);
    EXPECT_LT(lastQuery, save);
    EXPECT_LT(save, restart);
    // The order checks above only mean something if a restart was actually received.
    EXPECT_NE(restart, std::string::npos);
  }
  const std::string out = station.Out();
  EXPECT_EQ(Count(out, "PASS SN UNIT-"), 3u) << out;
  EXPECT_NE(out.find("[3 done: 3 passed, 0 failed]"), std::string::npos) << out;
}

TEST(StationEndToEnd, ModulesAtOnceWithFaultsPassFailOrErrorEach) {
  Fixture f;
  // Four modules are plugged in at once, and the count of four ends the station. Exit 1 is
  // expected because three of the four do not pass.
  Station station(f.dir, f.Args({"--count", "4", "--save-default"}));
  ASSERT_TRUE(station.Watching()) << station.Err();
  Unit good(f.dir, "good", {"--info", "SN:GOOD"});
  // This simulator answers any command on HEARTTM with an error.
  Unit refusing(f.dir, "refusing", {"--info", "SN:REFUSING", "--err", "HEARTTM"});
  // This simulator keeps 61 for HEARTTM when it is sent 60.
  Unit storing(f.dir, "storing", {"--info", "SN:STORING", "--store-as", "HEARTTM:61"});
  // This simulator ends when it reaches UARTFT in the set script.
  Unit pulled(f.dir, "pulled", {"--info", "SN:PULLED", "--unplug-at", "UARTFT"});
  ASSERT_TRUE(good.Ok() && refusing.Ok() && storing.Ok() && pulled.Ok());
  EXPECT_EQ(station.Wait(), 1) << station.Out() << station.Err();

  std::map<std::string, json> bySn = f.BySn();
  ASSERT_EQ(bySn.size(), 4u) << ReadFileBytes(f.log);
  std::set<int> numbers;
  // The four units finish in no fixed order, so only the set of unit numbers is checked: 1 to 4,
  // each given once.
  for (const auto& [sn, r] : bySn) numbers.insert(r["unit"].get<int>());
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4}));

  const json& g = bySn["GOOD"];
  EXPECT_EQ(g["result"], "pass") << g.dump();
  EXPECT_EQ(g["saved_default"], true);
  EXPECT_EQ(g["port"], f.rig + "/good");

  // A refused value: fail, with the answer, and nothing saved.
  const json& e = bySn["REFUSING"];
  EXPECT_EQ(e["result"], "fail") << e.dump();
  EXPECT_TRUE(e["step"].is_null());
  // A refused value is counted twice: once as the refused set, and once as a mismatch, because the
  // query for it was refused too.
  EXPECT_EQ(e["reason"], "1 value refused (HEARTTM), 1 mismatch (HEARTTM)");
  const json refusals = json::parse(
      R"([{"step":"apply","sent":"AT+HEARTTM=60","reply":"+ERR:6"},)"
      R"({"step":"verify","sent":"AT+HEARTTM?","reply":"+ERR:6"}])");
  EXPECT_EQ(e["errors"], refusals);
  // got is null because the query was answered with an error and no value came back.
  EXPECT_EQ(e["mismatches"], json::parse(R"([{"key":"HEARTTM","wanted":"60","got":null}])"));
  EXPECT_EQ(e["saved_default"], false);
  // No CFGTF reached the module, so nothing was saved as its default.
  EXPECT_EQ(refusing.Transcript().find("CFGTF"), std::string::npos);
  // The rest of the script still went out.
  EXPECT_NE(refusing.Transcript().find("RX AT+APN="), std::string::npos);

  // A value the module stores differently: a mismatch, nothing saved.
  const json& s = bySn["STORING"];
  EXPECT_EQ(s["result"], "fail") << s.dump();
  EXPECT_EQ(s["reason"], "1 mismatch (HEARTTM)");
  EXPECT_EQ(s["errors"], json::array());
  EXPECT_EQ(s["mismatches"], json::parse(R"([{"key":"HEARTTM","wanted":"60","got":"61"}])"));
  EXPECT_EQ(s["saved_default"], false);
  EXPECT_EQ(storing.Transcript().find("CFGTF"), std::string::npos);

  // Gone in the middle of the set script: an error at that step, the
  // identity read before it kept.
  const json& p = bySn["PULLED"];
  // A module lost during the set script gives "error", not "fail", and step names where it
  // happened.
  EXPECT_EQ(p["result"], "error") << p.dump();
  EXPECT_EQ(p["step"], "apply");
  EXPECT_FALSE(p["reason"].get<std::string>().empty());
  EXPECT_EQ(p["firmware"], "V2.2.6");
  // The module left on its own; no signal ended the station.
  EXPECT_EQ(p["interrupted"], false);
  EXPECT_EQ(p["saved_default"], false);

  const std::string out = station.Out();
  EXPECT_EQ(Count(out, "PASS SN "), 1u) << out;
  // Errors are printed as FAIL lines and counted in the failed total, so the total is 3 failed.
  EXPECT_EQ(Count(out, "FAIL SN "), 3u) << out;
  EXPECT_NE(out.find("FAIL SN PULLED"), std::string::npos) << out;
  EXPECT_NE(out.find("error in apply"), std::string::npos) << out;
  EXPECT_NE(out.find("[4 done: 1 passed, 3 failed]"), std::string::npos) << out;
}

TEST(StationEndToEnd, PresentModulesWaitUnlessIncludedAndThePasswordIsNeverRecorded) {
  // SMS mode: its three values are not read by the query script.
  Fixture f(
      "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=SMS\r\n[SMS]\r\nDSTNUM=+8613800000000\r\nSMSFLT=OFF\r\n"
      "[Base]\r\nCMDPW=Line7Pass\r\n");
  // This unit is created before any station, so its link is already there when the station starts.
  Unit early(f.dir, "early", {"--info", "SN:EARLY", "--store-as", "CMDPW:OtherPass"});
  ASSERT_TRUE(early.Ok());
  {
    Station station(f.dir, f.Args({"--count", "1"}));
    ASSERT_TRUE(station.Watching()) << station.Err();
    // Without --include-present, a device found at start is announced and then left alone.
    EXPECT_NE(station.Err().find("1 device(s) present at start left alone"), std::string::npos) << station.Err();
    Unit late(f.dir, "late", {"--info", "SN:LATE"});
    ASSERT_TRUE(late.Ok());
    EXPECT_EQ(station.Wait(), 0) << station.Err();
  }
  // No RX in the transcript means the station sent the module nothing at all.
  EXPECT_EQ(early.Transcript().find("RX "), std::string::npos) << "a present module was used";
  ASSERT_EQ(f.Records().size(), 1u);
  EXPECT_EQ(f.Records()[0]["sn"], "LATE");
  EXPECT_EQ(f.Records()[0]["not_verified"], json::parse(R"(["DSTNUM","SMSFLT","SMSPH"])"));

  // --include-present takes the early module. Its stored password differs from the configured one,
  // so the run fails and Wait expects exit 1.
  Station station(f.dir, f.Args({"--count", "1", "--include-present"}));
  EXPECT_EQ(station.Wait(), 1) << station.Err();
  ASSERT_EQ(f.Records().size(), 2u);
  const json r = f.Records()[1];
  EXPECT_EQ(r["sn"], "EARLY");
  EXPECT_EQ(r["result"], "fail");
  // The password's mismatch shows as such, without its values.
  EXPECT_EQ(r["mismatches"], json::parse(R"([{"key":"CMDPW"}])"));
  const std::string log = ReadFileBytes(f.log);
  // Neither the configured password nor the one the module stores may appear anywhere in the log.
  EXPECT_EQ(log.find("Line7Pass"), std::string::npos) << log;
  EXPECT_EQ(log.find("OtherPass"), std::string::npos) << log;
}

TEST(StationEndToEnd, CtrlCRecordsTheUnitsUnderWayAsInterrupted) {
  Fixture f;
  // This simulator answers slowly, which keeps the unit under way long enough to be interrupted.
  Unit slow(f.dir, "slow", {"--info", "SN:SLOW", "--latency", "1500"});
  ASSERT_TRUE(slow.Ok());
  // There is no --count, so this station runs until it gets a signal.
  Station station(f.dir, f.Args({"--include-present"}));
  ASSERT_TRUE(station.Watching()) << station.Err();
  // The interrupt is sent only once the module has read the SN query, which puts the unit in its
  // identity step.
  ASSERT_TRUE(Station::WaitFor([&] { return slow.Transcript().find("RX AT+SN?") != std::string::npos; }));
  station.Signal(SIGINT);
  EXPECT_EQ(station.Wait(), 1) << station.Err();
  const std::vector<json> records = f.Records();
  ASSERT_EQ(records.size(), 1u);
  const json& r = records[0];
  EXPECT_EQ(r["result"], "error") << r.dump();
  EXPECT_EQ(r["interrupted"], true);
  EXPECT_EQ(r["reason"], "interrupted");
  EXPECT_EQ(r["step"], "identity");
  // The version was read earlier in the identity step, so it is kept in the record even though the
  // step did not finish.
  EXPECT_EQ(r["firmware"], "V2.2.6");  // what it had read so far
  EXPECT_NE(station.Out().find("INTERRUPTED SN "), std::string::npos) << station.Out();
  EXPECT_NE(station.Out().find("[1 done: 0 passed, 0 failed, 1 interrupted]"), std::string::npos) << station.Out();
  // Neither passed nor failed, as the live view and dtuctl records count it.
  EXPECT_NE(station.Err().find("1 module(s) done, 0 passed, 0 failed, 1 interrupted\n"), std::string::npos)
      << station.Err();
}

// A port another program holds (a second station on a folder whose lock
// file went, a terminal program): the record names the program, is marked
// as such, and dtuctl records counts it apart from the failed units.
TEST(StationEndToEnd, APortHeldByAnotherProgramIsRecordedAsBusyNamingIt) {
  Fixture f;
  Unit held(f.dir, "held", {"--info", "SN:HELD"});
  ASSERT_TRUE(held.Ok());
  // The test process opens the module's link and takes an exclusive flock on it, standing in as
  // the other program that holds the port.
  const int holder = open((f.rig + "/held").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  Station station(f.dir, f.Args({"--include-present", "--count", "1"}));
  EXPECT_EQ(station.Wait(), 1) << station.Err();
  // The lock is held until the station has ended, so it was taken for the whole run.
  close(holder);
  const std::vector<json> records = f.Records();
  ASSERT_EQ(records.size(), 1u);
  const json& r = records[0];
  EXPECT_EQ(r["result"], "error") << r.dump();
  EXPECT_EQ(r["step"], "open");
  EXPECT_EQ(r["port_busy"], true);
  std::string self;
  // /proc/self/comm holds this test process's name. The reason should name it together with
  // getpid().
  std::getline(std::ifstream("/proc/self/comm"), self);
  EXPECT_TRUE(Has(r["reason"].get<std::string>(), "in use by another program: ")) << r.dump();
  EXPECT_TRUE(Has(r["reason"].get<std::string>(), self + " (pid " + std::to_string(getpid()) + ")")) << r.dump();
  // The busy port was never written to: the module read nothing.
  EXPECT_FALSE(Has(held.Transcript(), "RX ")) << "the module was reached";

  const CtlResult summary = RunCtl(f.dir, {"records", f.log});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_TRUE(Has(summary.out, "\nerrors:       0\n")) << summary.out;
  // dtuctl records keeps the busy unit out of the error count and puts it under its own heading.
  EXPECT_TRUE(Has(summary.out, "\nport busy:    1 ")) << summary.out;
}

TEST(StationEndToEnd, BadInputExitsWithTwoBeforeAnythingIsWatched) {
  Fixture f;
  // The length is given so that the leading NUL byte and the rest stay in the string. Without it,
  // the string would end at the first byte.
  WriteFileBytes(f.dir.File("binary.ini"), std::string("\x00\x01\x02garbage", 10));
  // A module is already present and every case but the last includes present modules. A run that
  // got past input checking would therefore reach it, which the end of the test checks.
  Unit present(f.dir, "present", {});
  ASSERT_TRUE(present.Ok());
  // The cases are a missing config, a binary config, a missing folder, a log in a missing folder,
  // and a count that is not a number.
  const std::vector<Lines> cases = {
      {"station", "--config", f.dir.File("missing.ini"), "--dir", f.rig, "--include-present"},
      {"station", "--config", f.dir.File("binary.ini"), "--dir", f.rig, "--include-present"},
      {"station", "--config", f.config, "--dir", f.dir.File("no-such-folder"), "--include-present"},
      {"station", "--config", f.config, "--dir", f.rig, "--include-present", "--log", f.dir.File("no/such.jsonl")},
      {"station", "--config", f.config, "--dir", f.rig, "--count", "none"},
  };
  for (const Lines& args : cases) {
    const CtlResult run = RunCtl(f.dir, args);
    // args[2] is the value after --config, shown to tell the failing case apart.
    EXPECT_EQ(run.exitCode, 2) << args[2] << ' ' << run.err;
    EXPECT_NE(run.err.find("dtuctl: "), std::string::npos) << run.err;
    // The watch message never appears, so each run ended before watching.
    EXPECT_EQ(run.err.find("for modules"), std::string::npos) << run.err;
  }
  EXPECT_EQ(present.Transcript().find("RX "), std::string::npos) << "a module was used";
}

TEST(StationEndToEnd, WithoutALogTheRecordsGoToStdout) {
  Fixture f;
  Unit unit(f.dir, "unit", {"--info", "SN:PIPED"});
  ASSERT_TRUE(unit.Ok());
  // Without --log, the records go to stdout and the result lines go to stderr.
  const CtlResult run =
      RunCtl(f.dir, {"station", "--config", f.config, "--dir", f.rig, "--include-present", "--count", "1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // With one unit, stdout holds exactly one record, so it parses as a single JSON value.
  const json r = json::parse(run.out);
  EXPECT_EQ(r["sn"], "PIPED");
  EXPECT_EQ(r["result"], "pass");
  EXPECT_NE(run.err.find("PASS SN PIPED"), std::string::npos) << run.err;
}

TEST(ApplyVerify, MismatchesArePrintedAndNothingIsSaved) {
  TempDir dir;
  WriteFileBytes(dir.File("line.ini"), kNetConfig);
  // This module stores 101 for UARTFT, while the config sends 100.
  Module storing({"--store-as", "UARTFT:101", "--transcript", dir.File("storing.txt")});
  Module good({"--transcript", dir.File("good.txt")});
  ASSERT_TRUE(storing.Ok() && good.Ok());

  const CtlResult failed =
      RunCtl(dir, {"apply", "--port", storing.Path(), "--config", dir.File("line.ini"), "--verify", "--save-default"});
  EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
  // The mismatch line gives the port, the key, the value sent and the value the module holds.
  EXPECT_NE(failed.out.find(storing.Path() + ": mismatch UARTFT: sent '100', module has '101'\n"), std::string::npos)
      << failed.out;
  // With a mismatch, apply does not report the port as applied, and CFGTF is never sent even
  // though --save-default was given.
  EXPECT_EQ(failed.out.find("applied"), std::string::npos) << failed.out;
  EXPECT_EQ(ReadFileBytes(dir.File("storing.txt")).find("CFGTF"), std::string::npos);

  const CtlResult passed = RunCtl(dir, {"apply", "--port", good.Path(), "--config", dir.File("line.ini"), "--verify",
                                        "--save-default", "--json"});
  EXPECT_EQ(passed.exitCode, 0) << passed.out << passed.err;
  // The --json output lists one result per port, and this run has a single port.
  const json result = json::parse(passed.out)["results"][0];
  EXPECT_EQ(result["verification"]["mismatches"], json::array());
  EXPECT_EQ(result["verification"]["not_verified"], json::array());
  // A NET config verifies more than 15 values, all matching on this module.
  EXPECT_GT(result["verification"]["matched"].get<int>(), 15);
  EXPECT_NE(ReadFileBytes(dir.File("good.txt")).find("RX AT+CFGTF"), std::string::npos);
}

// What a module read, in order.
std::string ReceivedBytes(const std::string& transcript) {
  std::string bytes;
  // Only the bytes the module read are kept, joined in transcript order across chunks.
  for (const simpeer::TranscriptChunk& chunk : simpeer::ReadTranscript(transcript))
    if (chunk.direction == "RX") bytes += chunk.bytes;
  return bytes;
}

// An image of three XModem blocks, the last one padded.
std::string FirmwareImage() {
  std::string image;
  // 300 bytes make two full 128-byte blocks plus 44 bytes. The third block is padded with 84 bytes
  // to reach 384, which is what the tests expect the module to save.
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7 + 3);
  return image;
}

// Each "+++" the module read came after dtusim's guard time of silence
// (50 ms), and nothing but another "+++" followed it before the module
// answered; "" when so, else the first one that did not.
std::string EscapeOutOfGuard(const std::string& transcript) {
  constexpr double kModuleGuard = 0.050;
  const std::vector<simpeer::TranscriptChunk> chunks = simpeer::ReadTranscript(transcript);
  // -1 marks that no RX chunk has been seen yet, so a "+++" that comes first is never too soon.
  double lastRx = -1;
  bool escapeOut = false;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const simpeer::TranscriptChunk& c = chunks[i];
    // Anything the module sends ends the wait for its answer to "+++".
    if (c.direction == "TX") escapeOut = false;
    if (c.direction != "RX") continue;
    const std::string where = "RX " + c.bytes + " at " + std::to_string(c.seconds) + " s";
    // While the answer to a "+++" is still pending, only another "+++" may follow.
    if (escapeOut && c.bytes != "+++") return where + ": sent before the module answered \"+++\"";
    if (c.bytes == "+++") {
      // With the guard at 0.050 s, a "+++" read at 1.030 s after a chunk at 1.000 s is reported as
      // too soon. lastRx moves on with every RX chunk, so two escapes in a row also need 50 ms
      // between them.
      if (lastRx >= 0 && c.seconds - lastRx < kModuleGuard) return where + ": too soon after the line before";
      escapeOut = true;
    }
    lastRx = c.seconds;
  }
  return "";
}

// What a module read, as lines and escapes, from the first "+++" on.
Lines ReceivedLines(const std::string& transcript) {
  Lines lines;
  for (const simpeer::TranscriptChunk& chunk : simpeer::ReadTranscript(transcript))
    if (chunk.direction == "RX" && (!lines.empty() || chunk.bytes == "+++")) lines.push_back(chunk.bytes);
  return lines;
}

TEST(StationFirmware, EachStartStateEndsOnTheStationsVersionOrFailsAtTheFirmwareStep) {
  struct Case {
    std::string name;
    // The simulator flags for each case; the test adds --image and the SN itself.
    Lines sim;  // with --image for the saved image
    std::string result;
    // Only the keys a case lists are compared. Keys like transfer_seconds are checked apart, when
    // the module was flashed.
    json step;  // the record's firmware_step, as far as it is fixed
    std::string reason;
    bool flashed;
    json sn;  // the identity is read whenever the application answers
  };
  // Added to the reason whenever the application never answered, so no identity could be read.
  const std::string noIdentity = " (no identity: the module never answered as an application)";
  const std::vector<Case> cases = {
      {"boot loader at power-up", {"--boot", "--flashed-version", "V9.9"}, "pass",
       {{"before", nullptr}, {"after", "V9.9"}, {"skipped", false}, {"blocks_resent", 0}}, "", true, "FW-1"},
      {"boot loader that refuses a block three times", {"--boot", "--flashed-version", "V9.9", "--nak-block", "2:3"},
       "pass", {{"before", nullptr}, {"after", "V9.9"}, {"skipped", false}, {"blocks_resent", 3}}, "", true, "FW-1"},
      {"application on another version", {"--boot-on-restart", "--flashed-version", "V9.9"}, "pass",
       {{"before", "V2.2.6"}, {"after", "V9.9"}, {"skipped", false}, {"blocks_resent", 0}}, "", true, "FW-1"},
      {"application on the version already", {"--info", "VER:V9.9"}, "pass",
       {{"before", "V9.9"}, {"after", "V9.9"}, {"skipped", true}, {"blocks_resent", 0}}, "", false, "FW-1"},
      {"boot loader that never starts the application", {"--boot", "--boot-stuck"}, "error",
       {{"before", nullptr}, {"after", nullptr}, {"skipped", false}}, "the module is in its boot loader" + noIdentity,
       true, nullptr},
      {"new application on another version", {"--boot", "--flashed-version", "V1.0"}, "error",
       {{"before", nullptr}, {"after", "V1.0"}, {"skipped", false}},
       "the module reports version V1.0 after the transfer, not V9.9", true, "FW-1"},
      {"application on another version, then on a third", {"--boot-on-restart", "--flashed-version", "V1.0"}, "error",
       {{"before", "V2.2.6"}, {"after", "V1.0"}, {"skipped", false}},
       "the module reports version V1.0 after the transfer, not V9.9", true, "FW-1"},
      {"application that restarts into itself", {}, "error",
       {{"before", "V2.2.6"}, {"after", nullptr}, {"skipped", false}}, "the boot loader did not ask for the image in time",
       false, "FW-1"},
  };
  const std::string image = FirmwareImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, log and station, so the records never mix.
    Fixture f;
    const std::string imagePath = f.dir.File("fw.bin");
    const std::string saved = f.dir.File("saved.bin");
    WriteFileBytes(imagePath, image);
    Station station(f.dir, f.Args({"--count", "1", "--firmware", imagePath, "--firmware-version", "V9.9"}));
    ASSERT_TRUE(station.Watching()) << station.Err();
    Lines sim = c.sim;
    // The simulator writes the image it received to saved.bin.
    sim.insert(sim.end(), {"--image", saved, "--info", "SN:FW-1"});
    Unit unit(f.dir, "slot", sim);
    ASSERT_TRUE(unit.Ok());
    EXPECT_EQ(station.Wait(), c.result == "pass" ? 0 : 1) << station.Err();
    const std::vector<json> records = f.Records();
    ASSERT_EQ(records.size(), 1u);
    const json& r = records[0];
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(r["result"], c.result);
    // The image's hash is recorded for every case, including failed and skipped ones.
    EXPECT_EQ(r["image_sha256"], Sha256Hex(image));
    EXPECT_EQ(r["sn"], c.sn);
    const json& step = r["firmware_step"];
    for (const auto& [key, value] : c.step.items()) EXPECT_EQ(step[key], value) << key;
    if (c.result == "pass") {
      // The identity is read after the firmware step, so a pass reports the new version.
      EXPECT_EQ(r["firmware"], "V9.9") << "the identity is read after the step";
    } else {
      EXPECT_EQ(r["step"], "firmware");
      EXPECT_EQ(r["reason"], c.reason);
    }
    if (c.flashed) {
      // What the module stored is the image plus the 84 pad bytes that fill the third 128-byte
      // block.
      EXPECT_EQ(ReadFileBytes(saved), image + std::string(84, '\x1A'));
      EXPECT_GT(step["transfer_seconds"].get<double>(), 0.0);
    } else {
      // A module that was not flashed has an empty saved.bin.
      EXPECT_EQ(ReadFileBytes(saved), "");
      EXPECT_EQ(unit.Transcript().find("XModem receiver started"), std::string::npos);
    }
    // Two CAN bytes in a row would mean the transfer was cancelled on the line. None of these
    // cases should cancel one.
    EXPECT_FALSE(Has(ReceivedBytes(unit.TranscriptPath()), "\x18\x18")) << "a transfer was cancelled";
    EXPECT_EQ(EscapeOutOfGuard(unit.TranscriptPath()), "");
    EXPECT_FALSE(Has(unit.Transcript(), "without the guard time")) << unit.Transcript();
  }
}

// The application answers first on another version: it is taken into the
// configuration state once, its identity read, and restarted from there
// with AT+Z; no second "+++" goes out after its version reply.
TEST(StationFirmware, AnApplicationIsRestartedFromTheConfigurationStateItIsIn) {
  Fixture f;
  const std::string imagePath = f.dir.File("fw.bin");
  WriteFileBytes(imagePath, FirmwareImage());
  Station station(f.dir, f.Args({"--count", "1", "--firmware", imagePath, "--firmware-version", "V9.9"}));
  ASSERT_TRUE(station.Watching()) << station.Err();
  // The application answers first, and restarting it brings up the boot loader.
  Unit unit(f.dir, "slot", {"--boot-on-restart", "--flashed-version", "V9.9", "--info", "SN:FW-2"});
  ASSERT_TRUE(unit.Ok());
  EXPECT_EQ(station.Wait(), 0) << station.Err();
  const Lines received = ReceivedLines(unit.TranscriptPath());
  // The expected order: one escape, then the identity queries, then the restart. There is no
  // second escape between the queries and AT+Z.
  const Lines before = {"+++",           "a",           "AT+VER?\r\n", "AT+HDVER?\r\n", "AT+SN?\r\n",
                        "AT+ICCID?\r\n", "AT+IMEI?\r\n", "AT+MEID?\r\n", "AT+Z\r\n"};
  ASSERT_GE(received.size(), before.size());
  // Only the beginning of what was received is compared. The transfer and the new application's
  // queries follow it.
  EXPECT_EQ(Lines(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(before.size())), before);
  EXPECT_EQ(EscapeOutOfGuard(unit.TranscriptPath()), "");
}

// A unit that could not be provisioned is not flashed: its identity and
// values are checked while its application answers, before the image.
TEST(StationFirmware, AUnitWithoutARowIsNotFlashed) {
  Fixture f;
  const std::string imagePath = f.dir.File("fw.bin");
  const std::string values = f.dir.File("values.csv");
  WriteFileBytes(imagePath, FirmwareImage());
  // The values file has a row only for OTHER, so FW-3 has no row.
  WriteFileBytes(values, "SN,HEARTTM\r\nOTHER,61\r\n");
  Station station(f.dir, f.Args({"--count", "1", "--values", values, "--firmware", imagePath, "--firmware-version", "V9.9"}));
  ASSERT_TRUE(station.Watching()) << station.Err();
  Unit unit(f.dir, "slot", {"--boot-on-restart", "--flashed-version", "V9.9", "--info", "SN:FW-3"});
  ASSERT_TRUE(unit.Ok());
  EXPECT_EQ(station.Wait(), 1) << station.Err();
  const std::vector<json> records = f.Records();
  ASSERT_EQ(records.size(), 1u);
  const json& r = records[0];
  EXPECT_EQ(r["result"], "error");
  // The values step fails before the firmware step reaches the image. The version before was
  // already read, as the check on firmware_step below shows.
  EXPECT_EQ(r["step"], "values");
  EXPECT_EQ(r["reason"], "no row for SN FW-3 in " + values);
  EXPECT_EQ(r["sn"], "FW-3");
  EXPECT_EQ(r["firmware_step"]["before"], "V2.2.6");
  const std::string transcript = unit.Transcript();
  EXPECT_FALSE(Has(transcript, "XModem receiver started")) << transcript;
  // The application was never restarted, so its boot loader never started.
  EXPECT_FALSE(Has(ReceivedBytes(unit.TranscriptPath()), "AT+Z")) << transcript;
}

// A boot loader that refuses a block until the transfer gives up: the
// record tells how long it took and how often blocks went out again, as
// counted from what the module read.
TEST(StationFirmware, ARefusedTransferRecordsItsTimeAndTheBlocksSentAgain) {
  Fixture f;
  const std::string image = DistinctBlocksImage(6);
  const std::string imagePath = f.dir.File("fw.bin");
  WriteFileBytes(imagePath, image);
  Station station(f.dir, f.Args({"--count", "1", "--firmware", imagePath, "--firmware-version", "V9.9"}));
  ASSERT_TRUE(station.Watching()) << station.Err();
  // Block 5 is refused twelve times in a row, enough that the transfer gives up, as the reason
  // checked below shows.
  Unit unit(f.dir, "slot", {"--boot", "--nak-block", "5:12"});
  ASSERT_TRUE(unit.Ok());
  EXPECT_EQ(station.Wait(), 1) << station.Err();
  const std::vector<json> records = f.Records();
  ASSERT_EQ(records.size(), 1u);
  const json& r = records[0];
  SCOPED_TRACE(r.dump());
  EXPECT_EQ(r["step"], "firmware");
  EXPECT_TRUE(Has(r["reason"].get<std::string>(), "refused block 5")) << r["reason"];
  // The record can be written before the cancel shows up in the transcript. The count of resent
  // blocks waits for the cancel so that it reads the whole transfer.
  ASSERT_TRUE(Station::WaitFor([&] { return Has(ReceivedBytes(unit.TranscriptPath()), "\x18\x18"); }));
  // The resent count is taken from the blocks the module actually read, and the record has to
  // agree with it.
  const int resent = BlocksReadAgain(ReceivedBytes(unit.TranscriptPath()), image);
  EXPECT_GT(resent, 0) << "the module saw no block twice";
  EXPECT_EQ(r["firmware_step"]["blocks_resent"], resent);
  EXPECT_GT(r["firmware_step"]["transfer_seconds"].get<double>(), 0.0);
}

// The older families answer the version query with "+HDVER:"; the firmware
// step reads that reply as the configuration does, before and after the
// transfer, and they have the same boot loader.
TEST(StationFirmware, FamiliesThatAnswerTheVersionQueryWithHdverAreFlashedAndChecked) {
  struct Case {
    std::string name;
    Lines sim;
    // The version the station is told to flash. A case that expects a skip passes the version the
    // module already runs.
    std::string version;  // --firmware-version
    std::string result;
    json step;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"kind1 on another version", {"--family", "kind1", "--boot-on-restart", "--flashed-version", "V1.0.9"}, "V1.0.9",
       "pass", {{"before", "V1.0.5"}, {"after", "V1.0.9"}, {"skipped", false}}, ""},
      {"kind2 on another version", {"--family", "kind2", "--boot-on-restart", "--flashed-version", "V2.1.9"}, "V2.1.9",
       "pass", {{"before", "V2.1.5"}, {"after", "V2.1.9"}, {"skipped", false}}, ""},
      {"kind1 in its boot loader at power-up", {"--family", "kind1", "--boot", "--flashed-version", "V1.0.9"},
       "V1.0.9", "pass", {{"before", nullptr}, {"after", "V1.0.9"}, {"skipped", false}}, ""},
      {"kind2 on the version already", {"--family", "kind2"}, "V2.1.5", "pass",
       {{"before", "V2.1.5"}, {"after", "V2.1.5"}, {"skipped", true}}, ""},
      {"kind1 whose new application reports the old version", {"--family", "kind1", "--boot-on-restart"}, "V1.0.9",
       "error", {{"before", "V1.0.5"}, {"after", "V1.0.5"}, {"skipped", false}},
       "the module reports version V1.0.5 (\"+HDVER\", family HdKind1) after the transfer, not V1.0.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const std::string imagePath = f.dir.File("fw.bin");
    WriteFileBytes(imagePath, FirmwareImage());
    Station station(f.dir, f.Args({"--count", "1", "--firmware", imagePath, "--firmware-version", c.version}));
    ASSERT_TRUE(station.Watching()) << station.Err();
    Lines sim = c.sim;
    sim.insert(sim.end(), {"--info", "SN:FW-4"});
    Unit unit(f.dir, "slot", sim);
    ASSERT_TRUE(unit.Ok());
    EXPECT_EQ(station.Wait(), c.result == "pass" ? 0 : 1) << station.Err();
    const std::vector<json> records = f.Records();
    ASSERT_EQ(records.size(), 1u);
    const json& r = records[0];
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(r["result"], c.result);
    EXPECT_EQ(r["sn"], "FW-4");
    for (const auto& [key, value] : c.step.items()) EXPECT_EQ(r["firmware_step"][key], value) << key;
    // After the step, the record's firmware field equals what the firmware step read after the
    // transfer, even on error.
    EXPECT_EQ(r["firmware"], c.step["after"]);
    if (c.result != "pass") {
      EXPECT_EQ(r["step"], "firmware");
      EXPECT_EQ(r["reason"], c.reason);
    }
  }
}

TEST(StationFirmware, AnImageThatCannotBeUsedEndsTheStationBeforeAnythingIsWatched) {
  Fixture f;
  // The cases are an empty file, a missing path, and a folder where a file is expected.
  WriteFileBytes(f.dir.File("empty.bin"), "");
  mkdir(f.dir.File("folder.bin").c_str(), 0755);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {f.dir.File("empty.bin"), "is empty"},
      {f.dir.File("missing.bin"), "No such file or directory"},
      {f.dir.File("folder.bin"), "cannot read the image"},
  };
  for (const auto& [image, said] : cases) {
    SCOPED_TRACE(image);
    Station station(f.dir, f.Args({"--firmware", image, "--firmware-version", "V9.9"}));
    // Each image problem ends the station with 2 before it starts watching, as the missing watch
    // message below confirms.
    EXPECT_EQ(station.Wait(), 2);
    EXPECT_TRUE(Has(station.Err(), said)) << station.Err();
    EXPECT_FALSE(Has(station.Err(), "for modules; Ctrl+C ends")) << station.Err();
  }
}

// Ctrl+C, a hang-up (the terminal window closed) and SIGQUIT alike: the
// transfer is cancelled on the line, the unit recorded as interrupted, the
// lock removed.
TEST(StationFirmware, CtrlCHangUpOrQuitDuringATransferCancelsItOnTheLineAndRecordsTheUnitAsInterrupted) {
  for (const int sig : {SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    Fixture f;
    const std::string imagePath = f.dir.File("fw.bin");
    // 128 × 200 = 25600 bytes, which is 200 blocks.
    WriteFileBytes(imagePath, std::string(128 * 200, 'F'));  // 200 blocks at 9600 baud: far longer than this test waits
    Station station(f.dir, f.Args({"--firmware", imagePath, "--firmware-version", "V9.9"}));
    ASSERT_TRUE(station.Watching()) << station.Err();
    // The lock file has to exist while the station watches, so that its removal on the signal can
    // be checked at the end.
    const std::string lock = StationLockFile(f.rig);
    ASSERT_EQ(access(lock.c_str(), F_OK), 0) << lock;
    Unit unit(f.dir, "slot", {"--boot", "--baud", "9600"});
    ASSERT_TRUE(unit.Ok());
    // Two blocks read: the transfer is under way.
    ASSERT_TRUE(Station::WaitFor([&] { return ReceivedBytes(unit.TranscriptPath()).size() > 2 * 133; }));
    station.Signal(sig);
    EXPECT_EQ(station.Wait(), 1) << station.Err();
    ASSERT_TRUE(Station::WaitFor([&] { return Has(ReceivedBytes(unit.TranscriptPath()), "\x18\x18"); }))
        << "no CAN CAN on the line";
    const std::vector<json> records = f.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["result"], "error");
    EXPECT_EQ(records[0]["step"], "firmware");
    // The interrupted unit is an error at the firmware step, marked as interrupted.
    EXPECT_EQ(records[0]["interrupted"], true);
    // What it took until then.
    EXPECT_GT(records[0]["firmware_step"]["transfer_seconds"].get<double>(), 0.0);
    // The lock file is removed even though the station ended on a signal.
    EXPECT_NE(access(lock.c_str(), F_OK), 0) << "the lock file is left: " << lock;
  }
}

}  // namespace
}  // namespace dtu::cli::test
