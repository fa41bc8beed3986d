// Query all against dtusim: wall time from the press of btnAskAll to the
// completion line "info_DoOver", with the tool's real core, serial component
// and timers, against the physical limit of the line: the line time of every
// byte sent and received (10 bits a byte at the baud rate, which dtusim
// emulates) plus the module's reply latency for each of the 51 replies
// (version query and 50 query lines). dtusim counts its latency from the end
// of the line it answers, while it echoes that line: an answer can leave no
// sooner than the latency and no sooner than the echo has left, so the
// latency counts only where it outlasts the echo. Both framings: fast
// replies, and the read interval alone (FastReplies=OFF), which adds one
// read interval per reply.
//
//   bench_query_all [--runs N] [--baud B]... [--latency MS]... [--dtusim PATH]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/AppFolder.h"
#include "support/EventLoop.h"
#include "../sim/SimPeer.h"
#include "SerialBenchSupport.h"
#include "app/AppCore.h"

namespace {

using namespace dtu;
using dtu::bench::Clock;

constexpr int kReplies = 51;
constexpr int kBitsPerByte = 10;  // 8N1

// Notes the completion line and counts what went out.
class RunWatch : public IDialogLogObserver {
 public:
  void LineAppended(TDialogPaneId pane, const TDialogLine& line) override {
    if (pane != TDialogPaneId::Dialog) return;
    if (line.text == "info_DoOver") {
      done = true;
      at = Clock::now();
      if (loop != nullptr) loop->Quit();
    }
    if (line.colour == TLineColour::Error) ++errors;
    if (line.colour == TLineColour::Sent) {
      ++textsSent;
      bytesSent += line.text.size();
      // dtusim echoes every AT line as it came.
      const bool echoed = line.text.size() >= 2 && (line.text[0] == 'A' || line.text[0] == 'a') &&
                          (line.text[1] == 'T' || line.text[1] == 't');
      echoBytes.push_back(echoed ? line.text.size() : 0);
    }
  }
  void PaneCleared(TDialogPaneId) override {}
  TEventLoop* loop = nullptr;  // ended when the run is over
  bool done = false;
  int errors = 0;
  int textsSent = 0;
  std::size_t bytesSent = 0;
  std::size_t bytesReceived = 0;
  std::vector<std::size_t> echoBytes;  // per text sent
  Clock::time_point at{};
};

struct RunResult {
  double seconds = -1;  // negative: the run failed
  double limit = 0;
  int errors = 0;
};

// One run: a fresh dtusim in the configuration state, a fresh core, the button.
RunResult QueryAllOnce(const std::string& dtusim, int baud, int latencyMs, bool fastReplies) {
  RunResult result;
  simpeer::SimProcess sim;
  if (!sim.Start(dtusim, {"--latency", std::to_string(latencyMs), "--baud", std::to_string(baud)})) return result;
  {
    const int fd = simpeer::OpenRawTerminal(sim.Path());
    if (fd < 0) return result;
    const bool entered = simpeer::WriteAll(fd, "+++") && simpeer::ReadUntilContains(fd, "a", 20000) == "a" &&
                         simpeer::WriteAll(fd, "a") && simpeer::ReadUntilContains(fd, "\r\n", 20000) == "+ok\r\n";
    close(fd);
    if (!entered) return result;
  }

  TEventLoop loop;
  {
    TAppCore core(loop, loop);
    RunWatch watch;
    watch.loop = &loop;
    core.DialogLog().AddObserver(&watch);
    const auto dispatch = core.CommControl().OnReceive;
    core.CommControl().OnReceive = [&watch, dispatch](const char* buffer, std::uint16_t length) {
      watch.bytesReceived += length;
      dispatch(buffer, length);
    };
    TLineOptions& line = core.CommControl().Line;
    line.Port = sim.Path();
    line.Baud = static_cast<std::uint32_t>(baud);
    line.FastReplies = fastReplies;
    if (core.CommControl().OpenComPort()) {
      // A run that never ends gives up after ten minutes.
      const std::unique_ptr<ITimer> deadline = loop.CreateTimer();
      deadline->SetSingleShot(true);
      deadline->SetInterval(600000);
      deadline->OnTimeout = [&loop] { loop.Quit(); };
      deadline->Start();
      const Clock::time_point pressed = Clock::now();
      core.Form().btnAskAll.Click();
      loop.Run();
      if (watch.done && core.Orders().OrderCount() == kReplies && watch.textsSent == kReplies) {
        result.seconds = std::chrono::duration<double>(watch.at - pressed).count();
        const double byteSeconds = static_cast<double>(kBitsPerByte) / baud;
        result.limit = static_cast<double>(watch.bytesSent + watch.bytesReceived) * byteSeconds;
        for (std::size_t echo : watch.echoBytes) {
          result.limit += std::max(0.0, latencyMs / 1000.0 - static_cast<double>(echo) * byteSeconds);
        }
      }
      result.errors = watch.errors;
    }
    core.CommControl().OnReceive = dispatch;
    core.DialogLog().RemoveObserver(&watch);
    core.CommControl().CloseComPort();
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::vector<int> bauds, latencies;
  std::string dtusim = dtu::ProgramFolder() + "dtusim";
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::printf("usage: bench_query_all [--runs N] [--baud B]... [--latency MS]... [--dtusim PATH]\n"
                  "Prints the time of \"Query all parameters\" against dtusim over the line's physical\n"
                  "limit, for each baud rate (2400 9600 115200), reply latency (0 20 ms) and framing.\n");
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "bench_query_all: %s needs a value (see --help)\n", option.c_str());
      return 2;
    }
    const char* value = argv[++i];
    if (option == "--runs") runs = std::max(1, std::atoi(value));
    else if (option == "--baud") bauds.push_back(std::atoi(value));
    else if (option == "--latency") latencies.push_back(std::atoi(value));
    else if (option == "--dtusim") dtusim = value;
    else {
      std::fprintf(stderr, "bench_query_all: unknown option %s (see --help)\n", option.c_str());
      return 2;
    }
  }
  if (bauds.empty()) bauds = {2400, 9600, 115200};
  if (latencies.empty()) latencies = {0, 20};
  for (int baud : bauds) {
    if (baud < 50) {
      std::fprintf(stderr, "bench_query_all: bad --baud %d\n", baud);
      return 2;
    }
  }

  std::printf("Query all against dtusim: btnAskAll to \"info_DoOver\", %d replies, %d run(s) each.\n"
              "limit = line time of every byte sent and received + per reply the latency beyond its echo\n",
              kReplies, runs);
  std::printf("%7s %8s %-14s %9s %9s %9s %11s %12s %4s\n", "baud", "latency", "framing", "limit s", "best s",
              "median s", "best/limit", "median/limit", "red");
  int status = 0;
  for (int baud : bauds) {
    for (int latency : latencies) {
      for (bool fast : {true, false}) {
        std::vector<RunResult> results;
        int errors = 0;
        for (int r = 0; r < runs; ++r) {
          const RunResult result = QueryAllOnce(dtusim, baud, latency, fast);
          errors += result.errors;
          if (result.seconds < 0) {
            std::fprintf(stderr, "bench_query_all: a run failed at %d baud, latency %d ms\n", baud, latency);
            status = 1;
            continue;
          }
          results.push_back(result);
        }
        if (results.empty()) continue;
        std::sort(results.begin(), results.end(),
                  [](const RunResult& a, const RunResult& b) { return a.seconds < b.seconds; });
        const RunResult& best = results.front();
        const RunResult& median = results[results.size() / 2];
        std::printf("%7d %5d ms %-14s %9.3f %9.3f %9.3f %11.2f %12.2f %4d\n", baud, latency,
                    fast ? "fast replies" : "read interval", median.limit, best.seconds, median.seconds,
                    best.seconds / best.limit, median.seconds / median.limit, errors);
        std::fflush(stdout);
      }
    }
  }
  return status;
}
