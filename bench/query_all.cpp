// Query all against dtusim: wall time from the press of btnAskAll to the
// completion line "info_DoOver", with the tool's real core, serial component
// and timers, at a given reply latency of the module. The lower bound is one
// read interval plus the latency for each of the 51 replies (version query
// and 50 query lines): every reply is a block only once the line has been
// quiet for the read interval.
//
//   bench_query_all [--runs N] [--latency MS]... [--dtusim PATH]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/AppFolder.h"
#include "../sim/SimPeer.h"
#include "../tests/common/RealTimeTimers.h"
#include "SerialBenchSupport.h"
#include "app/AppCore.h"

namespace {

using namespace dtu;
using dtu::bench::BlockingMainThread;
using dtu::bench::Clock;

constexpr int kReplies = 51;
constexpr std::uint32_t kBaud = 115200;

// Notes the moment the completion line is appended.
class CompletionWatch : public IDialogLogObserver {
 public:
  void LineAppended(TDialogPaneId pane, const TDialogLine& line) override {
    if (pane == TDialogPaneId::Dialog && line.text == "info_DoOver") {
      done = true;
      at = Clock::now();
    }
    if (pane == TDialogPaneId::Dialog && line.colour == TLineColour::Error) ++errors;
  }
  void PaneCleared(TDialogPaneId) override {}
  bool done = false;
  int errors = 0;
  Clock::time_point at{};
};

// One run: a fresh dtusim in the configuration state, a fresh core, the button.
// Seconds from the press to the completion line, or a negative value.
double QueryAllOnce(const std::string& dtusim, int latencyMs, int& errors) {
  simpeer::SimProcess sim;
  if (!sim.Start(dtusim, {"--latency", std::to_string(latencyMs)})) return -1;
  {
    const int fd = simpeer::OpenRawTerminal(sim.Path());
    if (fd < 0) return -2;
    const bool entered = simpeer::WriteAll(fd, "+++") && simpeer::ReadUntilContains(fd, "a", 20000) == "a" &&
                         simpeer::WriteAll(fd, "a") && simpeer::ReadUntilContains(fd, "\r\n", 20000) == "+ok\r\n";
    close(fd);
    if (!entered) return -3;
  }

  BlockingMainThread mainThread;
  double seconds = -4;
  {
    test::RealTimeTimerFactory timers(mainThread);
    TAppCore core(mainThread, timers);
    CompletionWatch watch;
    core.DialogLog().AddObserver(&watch);
    TOpenSelections& toolbar = core.CommControl().Toolbar;
    toolbar.PortName = sim.Path();
    toolbar.BaudText = std::to_string(kBaud);
    toolbar.ParityIndex = 0;
    toolbar.DataBitsIndex = 1;
    toolbar.StopBitsIndex = 0;
    if (core.CommControl().OpenComPort()) {
      const Clock::time_point pressed = Clock::now();
      core.Form().btnAskAll.Click();
      if (mainThread.RunUntil([&] { return watch.done; }, std::chrono::seconds(120))) {
        seconds = std::chrono::duration<double>(watch.at - pressed).count();
      }
      errors = watch.errors;
      if (core.Orders().OrderCount() != kReplies) seconds = -5;
    }
    core.DialogLog().RemoveObserver(&watch);
    core.CommControl().CloseComPort();
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::vector<int> latencies;
  std::string dtusim = dtu::ProgramFolder() + "dtusim";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--latency") latencies.push_back(std::atoi(argv[i + 1]));
    else if (option == "--dtusim") dtusim = argv[i + 1];
  }
  if (latencies.empty()) latencies = {0, 20};

  const int interval = static_cast<int>(ReadIntervalForBaud(kBaud));
  std::printf("Query all against dtusim: btnAskAll to \"info_DoOver\" (%d replies, %u baud, read interval %d ms)\n",
              kReplies, kBaud, interval);
  int result = 0;
  for (int latency : latencies) {
    const double bound = kReplies * (latency + interval) / 1000.0;
    std::vector<double> times;
    int errors = 0;
    for (int r = 0; r < runs; ++r) {
      int runErrors = 0;
      const double t = QueryAllOnce(dtusim, latency, runErrors);
      errors += runErrors;
      if (t < 0) {
        std::fprintf(stderr, "bench_query_all: run failed (%g) at latency %d ms\n", t, latency);
        result = 1;
        continue;
      }
      times.push_back(t);
    }
    if (times.empty()) continue;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("  latency %3d ms  lower bound %.3f s  best %.3f s (ratio %.3f)  median %.3f s (ratio %.3f)"
                "  worst %.3f s  runs %zu  red lines %d\n",
                latency, bound, times.front(), times.front() / bound, median, median / bound, times.back(),
                times.size(), errors);
  }
  return result;
}
