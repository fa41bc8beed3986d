// How fast the tool's firmware upgrade sends an image to dtusim's boot loader
// under line-rate emulation, as a ratio to the line limit
// (bytes x 133/128 x 10 / baud), beside lrzsz's sx sending the same image to
// the same boot loader in the same run. Target: a ratio of at most 1.15 and
// no worse than sx's.
//
//   bench_upgrade_rate [--case KIB@BAUD]... [--dtusim PATH]
//
// Without --case it runs 256 KiB and 64 KiB at 115200 baud and 64 KiB at
// 9600 baud. The tool's side is the serial component, the connection control
// and TFirmwareUpgrade wired as the window wires them, on one event loop with
// real timers.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/AppFolder.h"
#include "../sim/SimPeer.h"
#include "serial/Comm.h"
#include "serial/CommControl.h"
#include "upgrade/FirmwareUpgrade.h"

namespace {

using namespace dtu;
using namespace dtu::simpeer;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- event loop

class LoopTimer;

// The main thread of this program: posted tasks and timers, run by Run() on
// the calling thread, sleeping until a task arrives or a timer is due.
class EventLoop : public IMainThread, public ITimerFactory {
 public:
  // Post may be called from any thread: the task is queued under the mutex, and the notify wakes a
  // Run that is waiting.
  void Post(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  // The timer registers itself in timers when it is constructed, so Run takes it into account from
  // the next pass onward.
  std::unique_ptr<ITimer> CreateTimer() override;

  // Runs until `done` holds or `timeout` passes; returns done().
  bool Run(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  // Timers are added and removed by LoopTimer's constructor and destructor and read by Run; this
  // vector is not guarded by mutex_.
  std::vector<LoopTimer*> timers;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

class LoopTimer : public ITimer {
 public:
  explicit LoopTimer(EventLoop& loop) : loop_(loop) { loop_.timers.push_back(this); }
  // Removing itself here is what lets Run skip a timer that a task or another timer's callback
  // destroyed during the same pass.
  ~LoopTimer() override { std::erase(loop_.timers, this); }
  void SetInterval(int ms) override { interval_ = std::chrono::milliseconds(ms); }
  int Interval() const override { return static_cast<int>(interval_.count()); }
  void SetSingleShot(bool singleShot) override { singleShot_ = singleShot; }
  // Starting an active timer does nothing, so its due time is not pushed back.
  void Start() override {
    if (active_) return;
    active_ = true;
    due_ = Clock::now() + interval_;
  }
  void Stop() override { active_ = false; }
  bool IsActive() const override { return active_; }

  // An inactive timer reports the maximum time point, so it never pulls Run's wake-up earlier.
  Clock::time_point Due() const { return active_ ? due_ : Clock::time_point::max(); }
  // Periodic timers keep their rhythm; ticks missed by a late loop are skipped.
  void FireIfDue(Clock::time_point now) {
    if (!active_ || now < due_) return;
    // A single-shot timer is deactivated before its callback runs, so OnTimeout can start it
    // again.
    if (singleShot_) {
      active_ = false;
    } else {
      // Example with a 100 ms interval and due at 1000: at now=1050 the next due time is 1100; if
      // the loop is late and now=1250, then 1100 <= 1250, so due becomes 1350 and the missed ticks
      // are dropped.
      due_ += interval_;
      if (due_ <= now) due_ = now + interval_;
    }
    if (OnTimeout) OnTimeout();
  }

 private:
  EventLoop& loop_;
  std::chrono::milliseconds interval_{0};
  bool singleShot_ = false;
  bool active_ = false;
  Clock::time_point due_{};
};

std::unique_ptr<ITimer> EventLoop::CreateTimer() { return std::make_unique<LoopTimer>(*this); }

// Each pass sleeps until the earliest timer or the deadline, unless a task arrives first, then
// runs the queued tasks, then fires the due timers, and stops when done holds or the deadline has
// passed.
bool EventLoop::Run(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!done()) {
    Clock::time_point wakeAt = deadline;
    for (const LoopTimer* t : timers) wakeAt = std::min(wakeAt, t->Due());
    std::deque<std::function<void()>> ready;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate makes the wait return at once when tasks are already queued, and it guards
      // against spurious wake-ups.
      wake_.wait_until(lock, wakeAt, [&] { return !tasks_.empty(); });
      // The queue is swapped out so the tasks run without the lock; tasks they post go into the
      // fresh queue and run on the next pass.
      ready.swap(tasks_);
    }
    for (auto& task : ready) task();
    const Clock::time_point now = Clock::now();
    // A copy is iterated because callbacks may create or destroy timers; the find skips timers
    // destroyed earlier in this loop.
    const std::vector<LoopTimer*> snapshot = timers;
    for (LoopTimer* t : snapshot)
      if (std::find(timers.begin(), timers.end(), t) != timers.end()) t->FireIfDue(now);
    // At the deadline, done is checked one last time so that work finished in this pass still
    // counts.
    if (now >= deadline) return done();
  }
  return true;
}

// ---------------------------------------------------------------- helpers

class CountingLog : public IDialogLog {
 public:
  void LogReceived(std::string_view) override {}
  void LogSent(std::string_view) override {}
  // Success is seen only on this exact text; every error text is kept for the report.
  void LogInfo(std::string_view text) override {
    if (text == "info_FwUpOver") succeeded = true;
  }
  void LogError(std::string_view text) override { errors.emplace_back(text); }
  bool succeeded = false;
  std::vector<std::string> errors;
};

// The received file holds whole 128-byte blocks, the last one padded with 0x1A: a 1000-byte image
// would get 24 pad bytes to reach 1024, while images made of whole KiB need none.
bool IntactPadded(const std::string& received, const std::string& image) {
  std::string padded = image;
  if (padded.size() % 128 != 0) padded.append(128 - padded.size() % 128, '\x1A');
  return received == padded;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double mean = 0, max = 0;
  std::size_t count = 0;
  // Running mean: values 4 then 6 give mean 4, then 4 + (6 − 4)/2 = 5, and max 6.
  void Add(double v) {
    mean += (v - mean) / static_cast<double>(++count);
    max = std::max(max, v);
  }
};

struct Paths {
  std::string folder, image, saved, transcript;
  explicit Paths(const std::string& f)
      : folder(f), image(f + "/image.bin"), saved(f + "/saved.bin"), transcript(f + "/t.txt") {}
  // Only a run's outputs are removed; the image stays for the next run of the same case.
  void Clean() const {
    std::remove(saved.c_str());
    std::remove(transcript.c_str());
  }
};

// ---------------------------------------------------------------- the tool

struct ToolResult {
  bool finished = false, intact = false;
  // The transfer time taken from dtusim's transcript, in seconds, the same measure used for sx.
  double transfer = -1;     // dtusim's view, as for sx
  double toolSeconds = -1;  // first block written to the final reply handled
  // The read-interval timeout read back when the transfer line is switched on; 0 if that never
  // happened.
  std::uint32_t readInterval = 0;
  Stats blockToAck;  // block handed to the component -> its ACK handled
  Stats ackToNext;   // ACK handled -> next block handed over (the tick)
  std::vector<std::string> errors;
};

// One upgrade through the tool's parts; readInterval < 0 keeps the one the
// port opens with.
ToolResult RunTool(const std::string& dtusim, int baud, const Paths& paths, const std::string& image,
                   int readInterval) {
  ToolResult result;
  // Stale outputs are cleared first, so the intact check and the transcript reading come from this
  // run only.
  paths.Clean();
  SimProcess sim;
  if (!sim.Start(dtusim, {"--boot", "--baud", std::to_string(baud), "--image", paths.saved, "--transcript",
                          paths.transcript})) {
    result.errors.push_back("dtusim did not start");
    return result;
  }

  EventLoop loop;
  CountingLog log;
  // Declared after loop, so they are destroyed before it.
  TComm cm1(loop);
  TCommControl control(cm1);

  std::vector<std::pair<Clock::time_point, std::size_t>> writes;    // time, length
  std::vector<std::pair<Clock::time_point, std::string>> received;  // time, block
  UpgradeSeams seams;
  // Each write is timestamped with its length before it is passed on; the block timings below are
  // derived from this record.
  seams.WritePortData = [&](const std::uint8_t* data, std::size_t length) {
    writes.emplace_back(Clock::now(), length);
    return cm1.WritePortData(data, static_cast<std::uint16_t>(length));
  };
  seams.SetTransferLine = [&](bool on) {
    control.SetTransferLine(on);
    // The value is captured at switch-on, while the upgrade's own read setting is in force.
    if (on) result.readInterval = cm1.ReadIntervalTimeout();
  };
  seams.SendText = [&](std::string_view text) { control.SendText(text); };
  seams.LastSentText = [&] { return control.LastSentText(); };
  seams.PortIsOpen = [&] { return control.PortIsOpen(); };
  seams.RestartAfterUpgrade = [] { return false; };
  TFirmwareUpgrade upgrade(std::move(seams), log, loop);
  // Every incoming chunk is timestamped and passed straight to the upgrade's block dispatcher.
  control.OnReceive = [&](const char* buffer, std::uint16_t length) {
    received.emplace_back(Clock::now(), std::string(buffer, length));
    upgrade.DispatchUpgradeBlock(std::string_view(buffer, length));
  };

  control.Line.Port = sim.Path();
  control.Line.Baud = static_cast<std::uint32_t>(baud);
  if (!control.OpenComPort()) {
    result.errors.push_back("cannot open " + sim.Path() + ": " + control.LastOpenFailure());
    return result;
  }
  // Applied after the port opens, so it replaces the value the port opened with; RunCase passes
  // −1, which keeps that value.
  if (readInterval >= 0) cm1.SetReadIntervalTimeout(static_cast<std::uint32_t>(readInterval));
  // The && short-circuits: OpenImage is tried only after BeginImageSelection succeeds, and either
  // failure returns with the logged errors.
  if (!upgrade.BeginImageSelection() || !upgrade.OpenImage(paths.image)) {
    result.errors = log.errors;
    return result;
  }
  // finished is true only if the log sees "info_FwUpOver" within 15 minutes of loop time.
  result.finished = loop.Run([&] { return log.succeeded; }, std::chrono::minutes(15));
  control.CloseComPort();
  sim.Stop();

  result.errors = log.errors;
  result.intact = IntactPadded(ReadWholeFile(paths.saved), image);
  result.transfer = TransferSeconds(ReadTranscript(paths.transcript));

  // Per block: from its hand-over to the ACK being handled, then to the next hand-over.
  std::size_t r = 0;
  Clock::time_point firstBlock{}, lastReply{};
  // Only 133-byte writes count as blocks. For each block, r moves to the first reply received at
  // or after the write; for example, a block at 0 ms, an ACK at 12 ms and the next write at 13 ms
  // give 12 ms to the ACK and 1 ms to the next block.
  for (std::size_t w = 0; w < writes.size(); ++w) {
    if (writes[w].second != 133) continue;
    if (firstBlock == Clock::time_point{}) firstBlock = writes[w].first;
    while (r < received.size() && received[r].first < writes[w].first) ++r;
    // r is not moved past the ACK here; the while loop for the next write steps over it, because
    // the ACK came before that write.
    if (r >= received.size() || received[r].second != "\x06") continue;  // a NAK or the like: not counted
    result.blockToAck.Add(Ms(received[r].first - writes[w].first));
    if (w + 1 < writes.size()) result.ackToNext.Add(Ms(writes[w + 1].first - received[r].first));
  }
  if (!received.empty()) lastReply = received.back().first;
  // The tool's own view runs from the first block written to the last chunk received; it stays −1
  // if there was no block or no later reply.
  if (firstBlock != Clock::time_point{} && lastReply > firstBlock) {
    result.toolSeconds = std::chrono::duration<double>(lastReply - firstBlock).count();
  }
  return result;
}

// ---------------------------------------------------------------- lrzsz sx

struct SxResult {
  bool intact = false;
  double transfer = -1;
  std::string error;
};

// Same boot loader and image setup as the tool's run, but sx is attached directly to the terminal
// after the manual F/Y dialogue.
SxResult RunSx(const std::string& dtusim, const std::string& sx, int baud, const Paths& paths,
               const std::string& image) {
  SxResult result;
  paths.Clean();
  SimProcess sim;
  if (!sim.Start(dtusim, {"--boot", "--baud", std::to_string(baud), "--image", paths.saved, "--transcript",
                          paths.transcript})) {
    result.error = "dtusim did not start";
    return result;
  }
  int fd = OpenRawTerminal(sim.Path());
  if (fd < 0) {
    result.error = "cannot open the terminal";
    return result;
  }
  // Each read waits for the prompt with a 20000 limit; the first step that fails ends the chain,
  // and the terminal is closed.
  bool handshake = ReadUntilContains(fd, "module\r\n>", 20000).ends_with("module\r\n>") && simpeer::WriteAll(fd, "F") &&
                   ReadUntilContains(fd, "'N'\r\n>", 20000).ends_with("'N'\r\n>") && simpeer::WriteAll(fd, "Y") &&
                   ReadUntilContains(fd, "Y\r\n", 20000) == "Y\r\n";
  if (!handshake) {
    close(fd);
    result.error = "boot loader handshake failed";
    return result;
  }
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // sx's stdin and stdout are the terminal, and its stderr goes to /dev/null.
  pid_t pid = Spawn({sx, "-X", paths.image}, fd, fd, devNull);
  close(devNull);
  int status = pid < 0 ? -1 : WaitExit(pid, 900000);
  close(fd);
  sim.Stop();
  // An intact result needs sx to have exited with 0 and the saved file to equal the padded image.
  result.intact = WIFEXITED(status) && WEXITSTATUS(status) == 0 && IntactPadded(ReadWholeFile(paths.saved), image);
  result.transfer = TransferSeconds(ReadTranscript(paths.transcript));
  return result;
}

void PrintTool(const char* title, const ToolResult& r, double limit, double lineBlockMs) {
  std::printf("  tool, %s (read gap during the transfer %u ms; a lone ACK or NAK at once)\n", title, r.readInterval);
  if (!r.finished) {
    std::printf("    did not finish%s%s\n", r.errors.empty() ? "" : ": ", r.errors.empty() ? "" : r.errors[0].c_str());
    return;
  }
  std::printf("    transfer       %8.3f s   ratio %.3f   image intact %s   (tool's own view %.3f s)\n", r.transfer,
              r.transfer / limit, r.intact ? "yes" : "NO", r.toolSeconds);
  // The per-block time is the sum of the two means: time to the ACK plus time to the next
  // hand-over.
  std::printf("    per block      %8.2f ms, mean over %zu blocks:\n", r.blockToAck.mean + r.ackToNext.mean,
              r.blockToAck.count);
  std::printf("      block handed over -> its ACK handled  %6.2f ms (max %6.2f): line %.2f (133 + 1 bytes)\n",
              r.blockToAck.mean, r.blockToAck.max, lineBlockMs);
  // What remains of time-to-ACK after the line time of 133 + 1 bytes; this can go negative if the
  // measured mean is below the line time.
  std::printf("                                            + %.2f reply hand-over and dtusim\n",
              r.blockToAck.mean - lineBlockMs);
  std::printf("      ACK handled -> next block handed over %6.2f ms (max %6.2f)\n", r.ackToNext.mean,
              r.ackToNext.max);
}

int Fail(const char* what) {
  std::fprintf(stderr, "bench_upgrade_rate: %s\n", what);
  return 1;
}

struct Case {
  std::size_t kib;
  int baud;
};

struct Outcome {
  Case c;
  double tool = -1, sx = -1;  // ratios to the line limit; < 0: no figure
  bool ok = false;
};

Outcome RunCase(const Case& c, const std::string& dtusim, const std::string& sx, const Paths& paths) {
  // Only c is given; the ratios start at −1 and ok at false.
  Outcome out{c};
  std::string image(c.kib * 1024, '\0');
  std::mt19937 random(42);
  for (auto& b : image) b = static_cast<char>(random() & 0xFF);
  std::ofstream(paths.image, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

  const double limit = static_cast<double>(image.size()) * 133.0 / 128.0 * 10.0 / c.baud;
  // Line time of one block and its ACK: at 115200 baud, 134 × 10 / 115200 × 1000 ≈ 11.63 ms.
  const double lineBlockMs = 134.0 * 10.0 / c.baud * 1000.0;
  std::printf("\n%zu KiB (%zu blocks) at %d baud (10 bits per byte): line limit %.3f s\n", c.kib,
              (image.size() + 127) / 128, c.baud, limit);
  std::fflush(stdout);

  const ToolResult tool = RunTool(dtusim, c.baud, paths, image, -1);
  PrintTool("as the window runs it", tool, limit, lineBlockMs);
  std::fflush(stdout);
  // A tool ratio is recorded only for a finished, intact run with a positive transfer time.
  if (tool.finished && tool.intact && tool.transfer > 0) out.tool = tool.transfer / limit;

  // With sx missing, sxOk stays true, so the case is judged on the tool alone.
  bool sxOk = true;
  if (sx.empty()) {
    std::printf("  lrzsz sx         not installed\n");
  } else {
    const SxResult s = RunSx(dtusim, sx, c.baud, paths, image);
    sxOk = s.intact && s.transfer > 0;
    if (!s.error.empty()) {
      std::printf("  lrzsz sx         %s\n", s.error.c_str());
    } else {
      std::printf("  lrzsz sx -X      transfer %8.3f s   ratio %.3f   image intact %s\n", s.transfer,
                  s.transfer / limit, s.intact ? "yes" : "NO");
    }
    if (sxOk) out.sx = s.transfer / limit;
  }
  std::fflush(stdout);
  out.ok = out.tool > 0 && sxOk;
  return out;
}

// "64@9600" gives kib 64 and baud 9600. atol returns 0 for non-numeric parts, which are rejected,
// as is a size above 65536 KiB.
bool ParseCase(const std::string& text, Case& c) {
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return false;
  const long kib = std::atol(text.substr(0, at).c_str());
  const long baud = std::atol(text.substr(at + 1).c_str());
  if (kib <= 0 || baud <= 0 || kib > 65536) return false;
  c = {static_cast<std::size_t>(kib), static_cast<int>(baud)};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Case> cases;
  std::string dtusim = dtu::ProgramFolder() + "dtusim";
  // Options come in pairs, and any unknown option stops the program.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--case") {
      Case c{};
      if (!ParseCase(argv[i + 1], c)) return Fail("--case takes KIB@BAUD, e.g. 64@9600");
      cases.push_back(c);
    } else if (option == "--dtusim") {
      dtusim = argv[i + 1];
    } else {
      return Fail("unknown option (use --case KIB@BAUD and --dtusim PATH)");
    }
  }
  // The default cases apply only when no --case was given.
  if (cases.empty()) cases = {{256, 115200}, {64, 115200}, {64, 9600}};
  const std::string sx = FindProgram("sx");

  char folderTemplate[] = "/tmp/bench_upgrade_rate_XXXXXX";
  if (!mkdtemp(folderTemplate)) return Fail("cannot make a temporary folder");
  // mkdtemp has filled in the XXXXXX part of the template in place, so the paths point into the
  // real folder.
  const Paths paths(folderTemplate);

  std::printf("Firmware upgrade to the dtusim boot loader, line-rate emulation\n");
  std::printf("ratio = transfer time (dtusim's view: first block received to final reply sent) / line limit\n");
  std::vector<Outcome> outcomes;
  for (const Case& c : cases) outcomes.push_back(RunCase(c, dtusim, sx, paths));

  std::printf("\n%-8s %-8s %-12s %-12s %-14s %s\n", "image", "baud", "tool ratio", "sx ratio", "tool vs sx",
              "target <= 1.15");
  bool allOk = true;
  for (const Outcome& o : outcomes) {
    char tool[32] = "-", sxText[32] = "-", versus[32] = "-";
    if (o.tool > 0) std::snprintf(tool, sizeof tool, "%.3f", o.tool);
    if (o.sx > 0) std::snprintf(sxText, sizeof sxText, "%.3f", o.sx);
    // sx's own ratio moves by a few per cent from run to run on a busy
    // machine, so the comparison is printed, not judged.
    if (o.tool > 0 && o.sx > 0) std::snprintf(versus, sizeof versus, "%+.1f %%", (o.tool / o.sx - 1) * 100);
    // The 1.15 target is printed as met or not, but the exit status depends only on o.ok.
    const bool met = o.tool > 0 && o.tool <= 1.15;
    std::printf("%-8s %-8d %-12s %-12s %-14s %s\n", (std::to_string(o.c.kib) + " KiB").c_str(), o.c.baud, tool,
                sxText, versus, met ? "met" : "NOT met");
    allOk = allOk && o.ok;
  }

  // The image is removed separately because Clean keeps it, and rmdir needs the folder to be
  // empty.
  paths.Clean();
  std::remove(paths.image.c_str());
  rmdir(paths.folder.c_str());
  return allOk ? 0 : 1;
}
