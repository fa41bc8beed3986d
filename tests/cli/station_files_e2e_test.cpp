// The station's files end to end. Its record log: a record is in the file
// whole or not at all, a record an earlier run left cut short is skipped,
// only a regular file (and a link the user owns to one) takes records, and
// with stdout or stderr closed the lines for people still never land in the
// log. Its lock: one station per folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "CtlProcess.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;
using Lines = std::vector<std::string>;

const char kConfig[] = "[WKMOD]\r\nWKMOD=NET\r\n[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n";

// A record as an earlier run wrote it.
std::string EarlierRecord(int unit) {
  return R"({"unit":)" + std::to_string(unit) +
         R"(,"start":"2026-12-13T08:21:40","end":"2026-12-13T08:21:45","seconds":5.000,"port":"/dev/ttyUSB0",)"
         R"("by_id":null,"config":"line.ini","firmware":"V2.2.6","hardware":"V2.4.0","sn":"EARLIER",)"
         R"("iccid":null,"imei":null,"meid":null,"result":"pass","step":null,"reason":null,)"
         R"("interrupted":false,"mismatches":[],"not_verified":[],"errors":[],"saved_default":false,)"
         R"("restarted":false})"
         "\n";
}

// How the station is started beyond its arguments.
struct TStart {
  bool closeOut = false;
  bool closeErr = false;
  rlim_t fileSizeLimit = 0;  // 0: none; else writes past it fail with EFBIG (SIGXFSZ ignored)
};

// dtuctl station as a child process, its stdout and stderr in files unless closed.
class StationRun {
 public:
  StationRun(const TempDir& dir, const Lines& args, const TStart& start = {})
      : out_(dir.File("run" + std::to_string(++runs_) + ".out")), err_(dir.File("run" + std::to_string(runs_) + ".err")) {
    Lines argv{kCtlProgram, "station"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in, 0);
      if (start.closeOut) close(1);
      else dup2(out, 1);
      if (start.closeErr) close(2);
      else dup2(err, 2);
      if (start.fileSizeLimit > 0) {
        const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
      }
      execv(raw[0], raw.data());
      _exit(127);
    }
    close(in);
    close(out);
    close(err);
  }
  ~StationRun() {
    if (pid_ > 0) simpeer::WaitExit(pid_, 0);
  }
  StationRun(const StationRun&) = delete;
  StationRun& operator=(const StationRun&) = delete;

  int Wait() {
    const int status = simpeer::WaitExit(pid_, kRunMs);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return ReadFileBytes(out_); }
  std::string Err() const { return ReadFileBytes(err_); }
  pid_t Pid() const { return pid_; }
  // Until it watches: a module that comes earlier is one present at start.
  bool Watching() const {
    const std::int64_t end = simpeer::NowMs() + kRunMs;
    while (Err().find("for modules; Ctrl+C ends") == std::string::npos) {
      if (simpeer::NowMs() >= end) return false;
      usleep(20000);
    }
    return true;
  }
  int Interrupt() {
    kill(pid_, SIGINT);
    return Wait();
  }

 private:
  static inline int runs_ = 0;
  std::string out_, err_;
  pid_t pid_ = -1;
};

struct Fixture {
  TempDir dir;
  std::string config = dir.File("line.ini");
  std::string log = dir.File("units.jsonl");
  std::string rig = dir.File("rig");
  simpeer::SimProcess unit;

  std::string transcript = dir.File("unit.txt");

  // One module present in the watched folder, answering with its SN.
  explicit Fixture(const std::string& sn = "PRESENT") {
    WriteFileBytes(config, kConfig);
    mkdir(rig.c_str(), 0755);
    ready = unit.Start(kSimProgram, {"--link", rig + "/unit", "--info", "SN:" + sn, "--transcript", transcript},
                       kWaitMs);
  }
  Lines Args(const std::string& logPath, const Lines& more = {"--count", "1"}) const {
    Lines args{"--config", config, "--dir", rig, "--include-present", "--log", logPath};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  bool ready = false;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(StationLog, AFullFileIsCutBackToItsRecordsAndTheStationStops) {
  Fixture f("UNRECORDED");
  ASSERT_TRUE(f.ready);
  std::string earlier;
  for (int i = 1; i <= 20; ++i) earlier += EarlierRecord(i);
  WriteFileBytes(f.log, earlier);
  // Room for a part of the next record only, as on a disk that fills up.
  StationRun run(f.dir, f.Args(f.log, {}), {.fileSizeLimit = earlier.size() + 40});
  EXPECT_EQ(run.Wait(), 1) << run.Err();
  EXPECT_NE(run.Err().find("cannot write the log " + f.log + ": File too large; stopping"), std::string::npos)
      << run.Err();
  EXPECT_NE(run.Err().find("0 module(s) done"), std::string::npos) << run.Err();
  EXPECT_EQ(run.Out().find("PASS"), std::string::npos) << run.Out();
  EXPECT_EQ(ReadFileBytes(f.log), earlier);
}

TEST(StationLog, ARecordLeftCutShortIsReportedAndTheNextBeginsOnANewLine) {
  Fixture f("AFTER-CUT");
  ASSERT_TRUE(f.ready);
  const std::string cut = EarlierRecord(1) + R"({"unit":2,"start":"2026-12-13T08:21:4)";
  WriteFileBytes(f.log, cut);
  StationRun run(f.dir, f.Args(f.log));
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_NE(run.Err().find("the log " + f.log + " ends in a line without its line end"), std::string::npos)
      << run.Err();
  const std::string log = ReadFileBytes(f.log);
  ASSERT_EQ(log.rfind(cut + "\n", 0), 0u) << log;
  const std::vector<std::string> lines = SplitLines(log);
  ASSERT_EQ(lines.size(), 3u) << log;
  const json record = json::parse(lines[2]);
  EXPECT_EQ(record["sn"], "AFTER-CUT");
  EXPECT_EQ(record["result"], "pass");
}

TEST(StationLog, OnlyARegularFileOrALinkOfTheUsersOwnTakesRecords) {
  Fixture f;
  ASSERT_TRUE(f.ready);
  const std::string fifo = f.dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifoLink = f.dir.File("fifo-link");
  ASSERT_EQ(symlink(fifo.c_str(), fifoLink.c_str()), 0);
  mkdir(f.dir.File("folder").c_str(), 0755);

  struct TCase {
    std::string name;
    std::string path;
    std::string why;
  };
  std::vector<TCase> cases = {
      {"a FIFO no one reads", fifo, "not a regular file"},
      {"a link to a FIFO", fifoLink, "not a regular file"},
      {"a device", "/dev/full", "not a regular file"},
      {"a folder", f.dir.File("folder"), "is a folder"},
  };
  // Files of another user need root to make.
  if (geteuid() == 0) {
    const std::string foreign = f.dir.File("foreign.jsonl");
    WriteFileBytes(foreign, "");
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    const std::string toForeign = f.dir.File("to-foreign");
    ASSERT_EQ(symlink(foreign.c_str(), toForeign.c_str()), 0);
    const std::string own = f.dir.File("own.jsonl");
    WriteFileBytes(own, "");
    const std::string foreignLink = f.dir.File("foreign-link");
    ASSERT_EQ(symlink(own.c_str(), foreignLink.c_str()), 0);
    ASSERT_EQ(lchown(foreignLink.c_str(), 65534, 65534), 0);
    cases.push_back({"a link to another user's file", toForeign, "a symbolic link to a file that another user owns"});
    cases.push_back({"a link another user owns", foreignLink, "a symbolic link that another user owns"});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationRun run(f.dir, f.Args(c.path));
    EXPECT_EQ(run.Wait(), 2) << run.Err();
    EXPECT_NE(run.Err().find("cannot write the log " + c.path + ": " + c.why), std::string::npos) << run.Err();
    EXPECT_EQ(run.Err().find("for modules"), std::string::npos) << run.Err();
  }

  // A link of the user's own to a file of the user's own is followed.
  const std::string target = f.dir.File("target.jsonl");
  const std::string link = f.dir.File("link.jsonl");
  WriteFileBytes(target, EarlierRecord(1));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  StationRun run(f.dir, f.Args(link));
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  const std::vector<std::string> lines = SplitLines(ReadFileBytes(target));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json::parse(lines[1])["sn"], "PRESENT");
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(StationLog, WithStdoutAndStderrClosedTheLogHoldsRecordsOnly) {
  Fixture f("CLOSED-STREAMS");
  ASSERT_TRUE(f.ready);
  StationRun run(f.dir, f.Args(f.log), {.closeOut = true, .closeErr = true});
  EXPECT_EQ(run.Wait(), 0);
  const std::string log = ReadFileBytes(f.log);
  const std::vector<std::string> lines = SplitLines(log);
  ASSERT_EQ(lines.size(), 1u) << log;
  EXPECT_EQ(json::parse(lines[0])["sn"], "CLOSED-STREAMS") << log;
}

TEST(StationLock, ASecondStationOnTheSameFolderExitsWithTwoNamingTheFirst) {
  Fixture f;
  ASSERT_TRUE(f.ready);
  // The first leaves the module present at start alone.
  StationRun first(f.dir, {"--config", f.config, "--dir", f.rig, "--log", f.log});
  ASSERT_TRUE(first.Watching()) << first.Err();
  const std::string other = f.dir.File("other.jsonl");
  const std::string rigLink = f.dir.File("rig-link");
  ASSERT_EQ(symlink(f.rig.c_str(), rigLink.c_str()), 0);
  // The same folder however it is named.
  for (const std::string& folder : {f.rig, f.rig + "/", rigLink, f.dir.File("rig/../rig")}) {
    SCOPED_TRACE(folder);
    StationRun second(f.dir, {"--config", f.config, "--dir", folder, "--include-present", "--log", other});
    EXPECT_EQ(second.Wait(), 2) << second.Err();
    EXPECT_NE(second.Err().find("dtuctl: another station (process " + std::to_string(first.Pid()) + ") watches " +
                                folder + " already"),
              std::string::npos)
        << second.Err();
    EXPECT_EQ(second.Err().find("for modules"), std::string::npos) << second.Err();
  }
  EXPECT_EQ(access(other.c_str(), F_OK), -1) << "the second station made its log";
  EXPECT_EQ(ReadFileBytes(f.transcript).find("RX "), std::string::npos) << "a module was used";
  EXPECT_EQ(first.Interrupt(), 0) << first.Err();

  // Once the first has ended, the folder is free again.
  StationRun next(f.dir, {"--config", f.config, "--dir", f.rig, "--log", f.log});
  EXPECT_TRUE(next.Watching()) << next.Err();
  EXPECT_EQ(next.Interrupt(), 0) << next.Err();
}

// A station whose lock file is removed stops (a second one could start on
// the folder), on its next look or when a module appears, whichever comes
// first, and takes no module.
TEST(StationLock, AStationWhoseLockFileIsRemovedStopsWithTheReason) {
  for (const bool plugIn : {false, true}) {
    SCOPED_TRACE(plugIn ? "a module plugged in" : "no module");
    Fixture f;
    ASSERT_TRUE(f.ready);
    StationRun run(f.dir, {"--config", f.config, "--dir", f.rig, "--log", f.log});
    ASSERT_TRUE(run.Watching()) << run.Err();
    const std::string lock = StationLockFile(f.rig);
    ASSERT_EQ(unlink(lock.c_str()), 0) << lock;
    simpeer::SimProcess module;
    const std::string transcript = f.dir.File("plugged.txt");
    if (plugIn) {
      ASSERT_TRUE(module.Start(kSimProgram, {"--link", f.rig + "/plugged", "--transcript", transcript}, kWaitMs));
    }
    EXPECT_EQ(run.Wait(), 1) << run.Err();
    EXPECT_NE(run.Err().find("dtuctl: the lock file " + lock + " was removed: another station could take " + f.rig +
                             " now; stopping\n"),
              std::string::npos)
        << run.Err();
    EXPECT_EQ(ReadFileBytes(f.log), "") << "a module was taken";
    EXPECT_EQ(ReadFileBytes(transcript).find("RX "), std::string::npos) << "a module was used";
  }
}

}  // namespace
}  // namespace dtu::cli::test
