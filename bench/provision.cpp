// Provisioning several modules at once with dtuctl: `apply` of a
// configuration file and `query` back, on 8 dtusim modules in one run each,
// against the same on one module alone. The target is a total close to one
// module's time: the modules are handled side by side on one event loop.
//
//   bench_provision [--modules 8] [--runs 3] [--baud 115200 (0: no line-rate emulation)]
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/AppFolder.h"
#include "../sim/SimPeer.h"

namespace {

using namespace dtu::simpeer;

int Fail(const char* what) {
  std::fprintf(stderr, "bench_provision: %s\n", what);
  return 1;
}

const char kConfig[] =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\nSOCKBEN=ON\r\nSOCKB=UDP,10.0.0.2,6000\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\nHEARTDT=414243\r\n"
    "[Base]\r\nUARTFT=100\r\nSTMSG=line 7\r\nAPN=CMIOT,,\r\n";

// Runs dtuctl with `args`; its wall time in seconds, or a negative value on failure.
double TimedRun(const std::string& dtuctl, std::vector<std::string> args) {
  args.insert(args.begin(), dtuctl);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(args, -1, null, null);
  close(null);
  if (pid < 0) return -1;
  const int status = WaitExit(pid, 600000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Apply + query on `count` fresh modules; the best and the median of `runs`.
bool Measure(const std::string& dtusim, const std::string& dtuctl, const std::string& folder, int count, int runs,
             int baud, double& best, double& median) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    std::vector<std::unique_ptr<SimProcess>> modules;
    std::vector<std::string> ports;
    for (int i = 0; i < count; ++i) {
      modules.push_back(std::make_unique<SimProcess>());
      std::vector<std::string> simArgs;
      if (baud > 0) simArgs = {"--baud", std::to_string(baud)};
      if (!modules.back()->Start(dtusim, simArgs)) return false;
      ports.push_back("--port");
      ports.push_back(modules.back()->Path());
    }
    std::vector<std::string> apply{"apply", "--config", folder + "/cfg.ini"};
    apply.insert(apply.end(), ports.begin(), ports.end());
    std::vector<std::string> query{"query", "-o", folder + "/{port}.ini"};
    query.insert(query.end(), ports.begin(), ports.end());
    const double applied = TimedRun(dtuctl, apply);
    const double queried = TimedRun(dtuctl, query);
    if (applied < 0 || queried < 0) return false;
    std::printf("  %d module(s), run %d: apply %.3f s + query %.3f s = %.3f s\n", count, run + 1, applied, queried,
                applied + queried);
    times.push_back(applied + queried);
  }
  std::sort(times.begin(), times.end());
  best = times.front();
  median = times[times.size() / 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int modules = 8, runs = 3, baud = 115200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--modules") modules = std::atoi(argv[i + 1]);
    else if (option == "--runs") runs = std::atoi(argv[i + 1]);
    else if (option == "--baud") baud = std::atoi(argv[i + 1]);
  }
  if (modules < 1 || runs < 1 || baud < 0) return Fail("bad --modules, --runs or --baud");
  const std::string dtusim = dtu::ProgramFolder() + "dtusim";
  const std::string dtuctl = dtu::ProgramFolder() + "dtuctl";

  char folderTemplate[] = "/tmp/bench_provision_XXXXXX";
  if (!mkdtemp(folderTemplate)) return Fail("cannot make a temporary folder");
  const std::string folder = folderTemplate;
  std::ofstream(folder + "/cfg.ini", std::ios::binary) << kConfig;

  std::printf("apply + query back, line-rate emulation %s\n",
              baud > 0 ? (std::to_string(baud) + " baud").c_str() : "off");
  double oneBest = 0, oneMedian = 0, manyBest = 0, manyMedian = 0;
  if (!Measure(dtusim, dtuctl, folder, 1, runs, baud, oneBest, oneMedian)) return Fail("a run with one module failed");
  if (!Measure(dtusim, dtuctl, folder, modules, runs, baud, manyBest, manyMedian))
    return Fail("a run with several modules failed");
  std::printf("one module:   best %.3f s, median %.3f s\n", oneBest, oneMedian);
  std::printf("%d modules:    best %.3f s, median %.3f s\n", modules, manyBest, manyMedian);
  std::printf("ratio %d modules / one: best %.3f, median %.3f\n", modules, manyBest / oneBest, manyMedian / oneMedian);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
