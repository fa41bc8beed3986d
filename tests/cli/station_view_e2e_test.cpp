// dtuctl station as an operator runs it: stdout and stderr on a terminal (a
// pseudo-terminal the test reads), dtusim modules in the watched folder.
// What it wrote is replayed on a model of a terminal: the live view is
// redrawn in place, PASS in green, FAIL in red with the bell (none with
// --quiet), the totals under the rows, the summary under the last frame.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "TerminalScreen.h"

namespace dtu::cli::test {
namespace {

using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;

const char kNetConfig[] =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\nHEARTDT=414243\r\n"
    "[Base]\r\nUARTFT=100\r\nCMDPW=Line7Pass\r\nAPN=CMIOT,,\r\n";

constexpr unsigned short kColumns = 160;
constexpr unsigned short kRows = 40;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A module in the watched folder: a dtusim whose link is there.
class Unit {
 public:
  Unit(const TempDir& dir, const std::string& name, Lines args) {
    args.insert(args.end(), {"--link", dir.File("rig/" + name)});
    ok_ = sim_.Start(kSimProgram, args, kWaitMs);
  }
  bool Ok() const { return ok_; }

 private:
  simpeer::SimProcess sim_;
  bool ok_ = false;
};

// dtuctl station with a terminal for stdout and stderr, kColumns wide: room for every column uncut.
class TerminalStation {
 public:
  // `own`: the terminal is the station's controlling terminal, as in a
  // terminal window, so that closing it hangs the station up.
  explicit TerminalStation(const Lines& args, bool own = false) {
    // A pseudo-terminal: the program writes to its slave, the test reads the master.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0)
      return;
    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = kRows;
    ::ioctl(master_, TIOCSWINSZ, &size);
    // A terminal that can move its cursor, whatever the test runs under.
    Lines argv{"env", "TERM=xterm", kCtlProgram, "station"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (own) {
      Own(name, argv);
      return;
    }
    const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = simpeer::Spawn(argv, in, terminal, terminal);
    ::close(in);
    ::close(terminal);
  }
  // The window closed: the system hangs up the terminal.
  void Close() {
    ::close(master_);
    master_ = -1;
  }
  ~TerminalStation() {
    if (pid_ > 0) simpeer::WaitExit(pid_, 0);  // kills one left running
    if (master_ >= 0) ::close(master_);
  }
  TerminalStation(const TerminalStation&) = delete;
  TerminalStation& operator=(const TerminalStation&) = delete;

  // Reads what the program writes until `text` is among it (or the
  // program has closed the terminal); true when it came.
  bool ReadUntil(const std::string& text) {
    if (pid_ <= 0) return false;
    const std::int64_t end = simpeer::NowMs() + kRunMs;
    while (seen_.find(text) == std::string::npos) {
      const std::int64_t left = end - simpeer::NowMs();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1000))) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return seen_.find(text) != std::string::npos;  // EIO: every writer has closed it
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // The exit status; -1 when killed or not ended in time.
  int Wait() {
    const int status = simpeer::WaitExit(pid_, kRunMs);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Everything read from the terminal so far, as the program wrote it.
  const std::string& Seen() const { return seen_; }

 private:
  // In a session of its own, the terminal opened first becomes the
  // station's controlling terminal.
  void Own(const char* name, const Lines& argv) {
    std::vector<char*> raw;
    for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    const std::string program = simpeer::FindProgram(argv[0]);
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::setsid();
    const int terminal = ::open(name, O_RDWR);
    const int in = ::open("/dev/null", O_RDONLY);
    if (terminal < 0 || in < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(terminal, 1);
    ::dup2(terminal, 2);
    ::close(terminal);
    ::close(in);
    ::execv(program.c_str(), raw.data());
    ::_exit(127);
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

struct Fixture {
  TempDir dir;
  std::string config = dir.File("line.ini");
  std::string rig = dir.File("rig");
  Fixture() {
    WriteFileBytes(config, kNetConfig);
    ::mkdir(rig.c_str(), 0755);
  }
  Lines Args(const Lines& more) const {
    Lines args{"--config", config, "--dir", rig, "--include-present"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

// The summary the station prints to stderr when it ends.
const char kSummary[] = " module(s) done, ";

// The screen once `seen` is played on it, and the row of each slot in its last frame.
std::vector<std::string> Replayed(const std::string& seen) {
  TerminalScreen screen;
  screen.Play(seen);
  return screen.Lines();
}

std::string RowOf(const std::vector<std::string>& screen, const std::string& slot) {
  for (const std::string& line : screen)
    if (line.rfind(slot + " ", 0) == 0) return line;
  return {};
}

TEST(StationLiveView, TwoModulesPassInGreenAndTheTotalsSayTwoPassed) {
  Fixture f;
  Unit first(f.dir, "first", {"--info", "SN:GREEN-1"});
  Unit second(f.dir, "second", {"--info", "SN:GREEN-2"});
  ASSERT_TRUE(first.Ok() && second.Ok());
  // Without --log: the records come to the terminal too, above the view.
  TerminalStation station(f.Args({"--count", "2"}));
  ASSERT_TRUE(station.ReadUntil(kSummary)) << station.Seen();
  ASSERT_TRUE(station.ReadUntil("failed\r\n")) << station.Seen();
  EXPECT_EQ(station.Wait(), 0) << station.Seen();

  const std::string& seen = station.Seen();
  EXPECT_GE(Count(seen, "\033[32mPASS\033[0m"), 2u) << seen;
  EXPECT_EQ(Count(seen, "\a"), 0u);
  EXPECT_EQ(seen.find("\033[31m"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("PASS SN "), std::string::npos) << "no line per module beside the view";

  const std::vector<std::string> screen = Replayed(seen);
  ASSERT_GE(screen.size(), 6u) << seen;
  // From the top: the station's first line, the two records, the last frame, the summary.
  EXPECT_NE(screen.front().find("for modules; Ctrl+C ends"), std::string::npos) << screen.front();
  int records = 0;
  for (const std::string& line : screen) {
    if (!line.starts_with("{")) continue;
    ++records;
    const nlohmann::json record = nlohmann::json::parse(line);  // whole, on a line of its own
    EXPECT_EQ(record["result"], "pass") << line;
  }
  EXPECT_EQ(records, 2);
  const std::size_t n = screen.size();
  EXPECT_EQ(screen[n - 1], "dtuctl: 2 module(s) done, 2 passed, 0 failed");
  EXPECT_EQ(screen[n - 2].rfind("2 done: 2 passed, 0 failed  pass rate 100 %  ", 0), 0u) << screen[n - 2];
  for (const auto& [slot, sn] : {std::pair{"first", "GREEN-1"}, std::pair{"second", "GREEN-2"}}) {
    const std::string row = RowOf(screen, f.rig + "/" + slot);
    EXPECT_NE(row.find("PASS"), std::string::npos) << row;
    EXPECT_NE(row.find("SN " + std::string(sn)), std::string::npos) << row;
  }
  // The view's lines; a record is as long as it is, and wraps above the view.
  for (const std::string& line : screen) {
    if (!line.starts_with("{")) {
      EXPECT_LT(line.size(), kColumns) << line;
    }
  }
}

// Each unit's dialogue goes to its transcript while the view is drawn.
TEST(StationLiveView, TranscriptsAreWrittenWithTheViewOn) {
  Fixture f;
  Unit good(f.dir, "good", {"--info", "SN:GOOD"});
  Unit refusing(f.dir, "refusing", {"--info", "SN:REFUSING", "--err", "HEARTTM"});
  ASSERT_TRUE(good.Ok() && refusing.Ok());
  const std::string log = f.dir.File("units.jsonl");
  const std::string folder = f.dir.File("dialogues");
  TerminalStation station(f.Args({"--count", "2", "--log", log, "--transcripts", folder}));
  ASSERT_TRUE(station.ReadUntil(kSummary)) << station.Seen();
  ASSERT_TRUE(station.ReadUntil("failed\r\n")) << station.Seen();
  EXPECT_EQ(station.Wait(), 1) << station.Seen();
  EXPECT_NE(station.Seen().find("\033[32mPASS\033[0m"), std::string::npos) << "the view was on: " << station.Seen();

  std::map<std::string, nlohmann::json> bySn;
  std::istringstream lines(dtu::test::ReadFileBytes(log));
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    bySn[record["sn"].get<std::string>()] = record;
  }
  ASSERT_EQ(bySn.size(), 2u);
  for (const auto& [sn, record] : bySn) {
    SCOPED_TRACE(record.dump());
    ASSERT_TRUE(record["transcript"].is_string());
    EXPECT_EQ(record["transcript"], folder + "/" + record["record_id"].get<std::string>() + ".log");
    EXPECT_TRUE(record["transcript_error"].is_null());
    const std::string transcript = dtu::test::ReadFileBytes(record["transcript"].get<std::string>());
    EXPECT_NE(transcript.find("-> AT+SN?\\r\\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("+SN:" + sn), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("-> AT+CMDPW=***\\r\\n"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("Line7Pass"), std::string::npos) << transcript;
    EXPECT_TRUE(FreeOfControls(transcript, false)) << transcript;
  }
  // The failed unit's dialogue: the refusal as the module sent it, and how the unit ended.
  const std::string failed = dtu::test::ReadFileBytes(bySn["REFUSING"]["transcript"].get<std::string>());
  EXPECT_NE(failed.find("-> AT+HEARTTM=60\\r\\n"), std::string::npos) << failed;
  EXPECT_NE(failed.find("+ERR:"), std::string::npos) << failed;
  EXPECT_TRUE(failed.ends_with(" # fail: 1 value refused (HEARTTM), 1 mismatch (HEARTTM)\n")) << failed;
  EXPECT_TRUE(dtu::test::ReadFileBytes(bySn["GOOD"]["transcript"].get<std::string>()).ends_with(" # pass\n"));
}

TEST(StationLiveView, AFailureIsRedAndRingsTheBellUnlessQuiet) {
  Fixture f;
  Unit good(f.dir, "good", {"--info", "SN:GOOD"});
  Unit refusing(f.dir, "refusing", {"--info", "SN:REFUSING", "--err", "HEARTTM"});
  ASSERT_TRUE(good.Ok() && refusing.Ok());
  struct Case {
    Lines more;
    std::size_t bells;
  };
  const Case cases[] = {{{}, 1}, {{"--quiet"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bells);
    Lines more{"--count", "2", "--log", f.dir.File("units.jsonl")};
    more.insert(more.end(), c.more.begin(), c.more.end());
    TerminalStation station(f.Args(more));
    ASSERT_TRUE(station.ReadUntil(kSummary)) << station.Seen();
    ASSERT_TRUE(station.ReadUntil("failed\r\n")) << station.Seen();
    EXPECT_EQ(station.Wait(), 1) << station.Seen();

    const std::string& seen = station.Seen();
    EXPECT_NE(seen.find("\033[31mFAIL\033[0m"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\033[32mPASS\033[0m"), std::string::npos) << seen;
    EXPECT_EQ(Count(seen, "\a"), c.bells) << seen;

    const std::vector<std::string> screen = Replayed(seen);
    ASSERT_GE(screen.size(), 4u) << seen;
    const std::size_t n = screen.size();
    EXPECT_EQ(screen[n - 1], "dtuctl: 2 module(s) done, 1 passed, 1 failed");
    EXPECT_EQ(screen[n - 2].rfind("2 done: 1 passed, 1 failed  pass rate 50 %  ", 0), 0u) << screen[n - 2];
    const std::string row = RowOf(screen, f.rig + "/refusing");
    EXPECT_NE(row.find("FAIL"), std::string::npos) << row;
    EXPECT_NE(row.find("SN REFUSING"), std::string::npos) << row;
    EXPECT_NE(row.find("1 value refused (HEARTTM)"), std::string::npos) << row;
    EXPECT_NE(RowOf(screen, f.rig + "/good").find("PASS"), std::string::npos);
    // The whole reason again in the panel under the rows.
    EXPECT_EQ(screen[n - 4], "last failures:");
    EXPECT_EQ(screen[n - 3], "  " + f.rig + "/refusing  SN REFUSING  1 value refused (HEARTTM), 1 mismatch (HEARTTM)");
    // The station's first line, then only the frames redrawn in place: one view.
    EXPECT_EQ(n, 7u) << seen;
    for (const std::string& line : screen) EXPECT_LT(line.size(), kColumns) << line;
  }
}

TEST(StationLiveView, TheFirmwareStepWaitsForTheBootLoaderThenCountsTheBlocks) {
  Fixture f;
  std::string image;
  for (int i = 0; i < 1000; ++i) image += static_cast<char>(i * 7 + 3);  // 8 blocks
  const std::string imagePath = f.dir.File("fw.bin");
  WriteFileBytes(imagePath, image);
  // An application on another version: restarted into its boot loader, then flashed.
  Unit unit(f.dir, "slot", {"--boot-on-restart", "--flashed-version", "V9.9", "--info", "SN:FLASHED"});
  ASSERT_TRUE(unit.Ok());
  TerminalStation station(
      f.Args({"--count", "1", "--log", f.dir.File("units.jsonl"), "--firmware", imagePath, "--firmware-version", "V9.9"}));
  ASSERT_TRUE(station.ReadUntil(kSummary)) << station.Seen();
  ASSERT_TRUE(station.ReadUntil("failed\r\n")) << station.Seen();
  EXPECT_EQ(station.Wait(), 0) << station.Seen();

  const std::string& seen = station.Seen();
  EXPECT_NE(seen.find("waiting for the boot loader ("), std::string::npos) << seen;
  // Only the blocks count: from 0 % when the boot loader asks for the first, up to 100 %.
  std::vector<int> percents;
  const std::string word = "firmware ";
  for (std::size_t at = seen.find(word); at != std::string::npos; at = seen.find(word, at + 1)) {
    std::size_t end = at + word.size();
    while (end < seen.size() && std::isdigit(static_cast<unsigned char>(seen[end]))) ++end;
    if (end > at + word.size() && seen.compare(end, 2, " %") == 0)
      percents.push_back(std::stoi(seen.substr(at + word.size(), end - at - word.size())));
  }
  ASSERT_FALSE(percents.empty()) << seen;
  EXPECT_EQ(percents.front(), 0) << seen;
  EXPECT_EQ(percents.back(), 100) << seen;
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << seen;
  // Its waiting for the boot loader is shown only before the first block;
  // after the last, the wait is for the new application.
  EXPECT_EQ(seen.find("waiting for the boot loader (", seen.find("firmware 0 %")), std::string::npos) << seen;
  EXPECT_NE(seen.find("waiting for the application (", seen.find("firmware 100 %")), std::string::npos) << seen;
}

// A closed terminal window hangs the station up (SIGHUP) while a unit is
// under way: the unit is recorded as interrupted and the lock removed,
// although nothing can be written to the terminal any more.
TEST(StationLiveView, ClosingTheTerminalRecordsTheUnitUnderWayAndRemovesTheLock) {
  Fixture f;
  Unit slow(f.dir, "slow", {"--info", "SN:SLOW", "--latency", "1500"});
  ASSERT_TRUE(slow.Ok());
  const std::string log = f.dir.File("units.jsonl");
  const std::string lock = StationLockFile(f.rig);
  TerminalStation station(f.Args({"--log", log}), true);
  ASSERT_TRUE(station.ReadUntil("identity")) << station.Seen();
  ASSERT_EQ(::access(lock.c_str(), F_OK), 0) << lock;
  station.Close();
  EXPECT_EQ(station.Wait(), 1);
  const std::string text = dtu::test::ReadFileBytes(log);
  ASSERT_EQ(Count(text, "\n"), 1u) << text;
  const nlohmann::json record = nlohmann::json::parse(text);
  EXPECT_EQ(record["result"], "error") << text;
  EXPECT_EQ(record["interrupted"], true) << text;
  EXPECT_EQ(record["step"], "identity") << text;
  EXPECT_NE(::access(lock.c_str(), F_OK), 0) << "the lock file is left: " << lock;
}

}  // namespace
}  // namespace dtu::cli::test
