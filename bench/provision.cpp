// Provisioning with dtuctl: `apply` of a configuration file and `query`
// back, against dtusim at a given baud rate (which it emulates) and reply
// latency, with fast replies and with the read interval alone
// (--strict-timing). Each figure is set against the physical limit of the
// line: the line time of every byte sent and received (10 bits a byte) plus
// the module's reply latency for each answer, counted from the module's
// transcript. dtusim counts its latency from the end of the line it answers,
// while it echoes that line, so the latency counts only where it outlasts
// the echo. "wall" is the two processes' run time, start-up and port
// opening included; "line" adds up, for each process, the time from the first
// byte the module heard to the last it sent.
//
// With --modules N (N > 1) every configuration also runs on N modules at
// once, one dtuctl process for all of them: they are handled side by side on
// one event loop, so the total stays close to one module's.
//
//   bench_provision [--runs R] [--baud B]... [--latency MS]... [--modules N]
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

constexpr int kBitsPerByte = 10;  // 8N1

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
  const int status = WaitExit(pid, 1800000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// What the line had to carry, from a dtusim transcript: RX chunks are what
// the tool sent, TX chunks what the module sent. A TX chunk that starts with
// "AT" is the echo of a line; every other one is an answer, which the
// module's latency delays.
struct LineWork {
  std::size_t bytes = 0;
  std::vector<std::size_t> echoBeforeAnswer;  // per answer, the bytes of the echo ahead of it
  double firstRx = -1, lastTx = 0;           // transcript seconds

  double LimitSeconds(int baud, int latencyMs) const {
    const double byteSeconds = static_cast<double>(kBitsPerByte) / baud;
    double limit = static_cast<double>(bytes) * byteSeconds;
    for (std::size_t echo : echoBeforeAnswer) {
      limit += std::max(0.0, latencyMs / 1000.0 - static_cast<double>(echo) * byteSeconds);
    }
    return limit;
  }
};

// The chunks [from, to) of a transcript.
LineWork ReadLineWork(const std::vector<TranscriptChunk>& chunks, std::size_t from, std::size_t to) {
  LineWork work;
  std::size_t echo = 0;
  for (std::size_t i = from; i < to && i < chunks.size(); ++i) {
    const TranscriptChunk& chunk = chunks[i];
    if (chunk.direction == "RX") {
      work.bytes += chunk.bytes.size();
      if (work.firstRx < 0) work.firstRx = chunk.seconds;
      echo = 0;
    } else if (chunk.direction == "TX") {
      work.bytes += chunk.bytes.size();
      const bool isEcho = chunk.bytes.size() >= 2 && (chunk.bytes[0] == 'A' || chunk.bytes[0] == 'a') &&
                          (chunk.bytes[1] == 'T' || chunk.bytes[1] == 't');
      if (isEcho) {
        echo = chunk.bytes.size();
      } else {
        work.echoBeforeAnswer.push_back(echo);
        echo = 0;
      }
      work.lastTx = chunk.seconds;
    }
  }
  return work;
}

struct Figures {
  double wall = 0;   // apply + query, the processes' run time
  double line = 0;   // the slowest module's first byte heard to last byte sent, per process
  double limit = 0;  // the slowest module's physical limit
};

// Apply + query on `count` fresh modules at once.
bool MeasureOnce(const std::string& dtusim, const std::string& dtuctl, const std::string& folder, int count, int baud,
                 int latencyMs, bool fast, Figures& figures) {
  std::vector<std::unique_ptr<SimProcess>> modules;
  std::vector<std::string> ports, transcripts;
  for (int i = 0; i < count; ++i) {
    transcripts.push_back(folder + "/t" + std::to_string(i) + ".txt");
    std::remove(transcripts.back().c_str());
    modules.push_back(std::make_unique<SimProcess>());
    if (!modules.back()->Start(dtusim, {"--baud", std::to_string(baud), "--latency", std::to_string(latencyMs),
                                        "--transcript", transcripts.back()})) {
      return false;
    }
    ports.push_back("--port");
    ports.push_back(modules.back()->Path());
  }
  std::vector<std::string> common{"--baud", std::to_string(baud)};
  if (!fast) common.push_back("--strict-timing");
  common.insert(common.end(), ports.begin(), ports.end());
  std::vector<std::string> apply{"apply", "--config", folder + "/cfg.ini"};
  apply.insert(apply.end(), common.begin(), common.end());
  std::vector<std::string> query{"query", "-o", folder + "/{port}.ini"};
  query.insert(query.end(), common.begin(), common.end());
  const double applied = TimedRun(dtuctl, apply);
  std::vector<std::size_t> applyChunks;
  for (const std::string& transcript : transcripts) applyChunks.push_back(ReadTranscript(transcript).size());
  const double queried = TimedRun(dtuctl, query);
  if (applied < 0 || queried < 0) return false;
  figures = Figures{applied + queried, 0, 0};
  for (std::size_t m = 0; m < transcripts.size(); ++m) {
    const std::vector<TranscriptChunk> chunks = ReadTranscript(transcripts[m]);
    const LineWork applyWork = ReadLineWork(chunks, 0, applyChunks[m]);
    const LineWork queryWork = ReadLineWork(chunks, applyChunks[m], chunks.size());
    if (applyWork.echoBeforeAnswer.empty() || queryWork.echoBeforeAnswer.empty()) return false;
    figures.line = std::max(figures.line, applyWork.lastTx - applyWork.firstRx + queryWork.lastTx - queryWork.firstRx);
    figures.limit =
        std::max(figures.limit, applyWork.LimitSeconds(baud, latencyMs) + queryWork.LimitSeconds(baud, latencyMs));
  }
  return true;
}

// The median of `runs` by wall time.
bool Measure(const std::string& dtusim, const std::string& dtuctl, const std::string& folder, int count, int runs,
             int baud, int latencyMs, bool fast, Figures& median) {
  std::vector<Figures> all;
  for (int run = 0; run < runs; ++run) {
    Figures f;
    if (!MeasureOnce(dtusim, dtuctl, folder, count, baud, latencyMs, fast, f)) return false;
    all.push_back(f);
  }
  std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.wall < b.wall; });
  median = all[all.size() / 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int modules = 1, runs = 1;
  std::vector<int> bauds, latencies;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::printf("usage: bench_provision [--runs R] [--baud B]... [--latency MS]... [--modules N]\n"
                  "Prints the time of dtuctl apply + query against dtusim over the line's physical\n"
                  "limit, for each baud rate (2400 9600 115200), reply latency (0 20 ms) and framing;\n"
                  "with N > 1 also on N modules at once.\n");
      return 0;
    }
    if (i + 1 >= argc) return Fail(("option " + option + " needs a value (see --help)").c_str());
    const int value = std::atoi(argv[++i]);
    if (option == "--modules") modules = value;
    else if (option == "--runs") runs = value;
    else if (option == "--baud") bauds.push_back(value);
    else if (option == "--latency") latencies.push_back(value);
    else return Fail(("unknown option " + option + " (see --help)").c_str());
  }
  if (bauds.empty()) bauds = {2400, 9600, 115200};
  if (latencies.empty()) latencies = {0, 20};
  if (modules < 1 || runs < 1) return Fail("bad --modules or --runs");
  for (int baud : bauds)
    if (baud < 50) return Fail("bad --baud");
  for (int latency : latencies)
    if (latency < 0) return Fail("bad --latency");
  const std::string dtusim = dtu::ProgramFolder() + "dtusim";
  const std::string dtuctl = dtu::ProgramFolder() + "dtuctl";

  char folderTemplate[] = "/tmp/bench_provision_XXXXXX";
  if (!mkdtemp(folderTemplate)) return Fail("cannot make a temporary folder");
  const std::string folder = folderTemplate;
  std::ofstream(folder + "/cfg.ini", std::ios::binary) << kConfig;

  std::printf("dtuctl apply + query against dtusim, median of %d run(s).\n"
              "limit = line time of every byte sent and received + per answer the latency beyond its echo\n",
              runs);
  std::printf("%7s %8s %-14s %8s %8s %8s %10s %10s", "baud", "latency", "framing", "limit s", "wall s", "line s",
              "wall/limit", "line/limit");
  if (modules > 1) std::printf(" %7s %9s", "N wall", "N/one");
  std::printf("\n");
  int status = 0;
  for (int baud : bauds) {
    for (int latency : latencies) {
      for (bool fast : {true, false}) {
        Figures one;
        if (!Measure(dtusim, dtuctl, folder, 1, runs, baud, latency, fast, one)) {
          std::fprintf(stderr, "bench_provision: a run failed at %d baud, latency %d ms\n", baud, latency);
          status = 1;
          continue;
        }
        std::printf("%7d %5d ms %-14s %8.3f %8.3f %8.3f %10.2f %10.2f", baud, latency,
                    fast ? "fast replies" : "read interval", one.limit, one.wall, one.line, one.wall / one.limit,
                    one.line / one.limit);
        if (modules > 1) {
          Figures many;
          if (Measure(dtusim, dtuctl, folder, modules, runs, baud, latency, fast, many)) {
            std::printf(" %7.3f %9.3f", many.wall, many.wall / one.wall);
          } else {
            std::printf(" %7s %9s", "failed", "-");
            status = 1;
          }
        }
        std::printf("\n");
        std::fflush(stdout);
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
