// The production-line station's throughput: modules per minute through
// `dtuctl station` (enter, identity, apply, verify, save as default) with
// one module plugged in at a time and with several at once, against dtusim
// modules at a line rate whose links appear in the watched folder.
//
// With --firmware-kib, a second pair of runs brings every module from its
// boot loader to a new firmware first (an image of that size), and prints
// the time per module over the line limit of the transfer: the XModem blocks
// and their ACKs at the line rate, and the time per module beyond its own
// transfer as the module's transcript shows it (the first block read to the
// answer to EOT): what the station adds, apart from how fast a loaded
// machine moves the blocks.
//
// A batch's time runs from the moment its modules' links are in place to the
// moment the station has written the last of their records; the station's
// own start is not counted. With one at a time, each module is plugged in
// when the one before is recorded, as a worker would.
//
//   bench_station [--modules 8] [--batches 2] [--singles 4] [--baud 115200 (0: no line-rate emulation)]
//                 [--firmware-kib 256 (0: no firmware runs)]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/AppFolder.h"
#include "../sim/SimPeer.h"

namespace {

using namespace dtu::simpeer;
using Clock = std::chrono::steady_clock;

constexpr int kGiveUpMs = 600000;

int Fail(const char* what) {
  std::fprintf(stderr, "bench_station: %s\n", what);
  return 1;
}

const char kConfig[] =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\nSOCKBEN=ON\r\nSOCKB=UDP,10.0.0.2,6000\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\nHEARTDT=414243\r\n"
    "[Base]\r\nUARTFT=100\r\nSTMSG=line 7\r\nAPN=CMIOT,,\r\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Lines(const std::string& path) {
  const std::string text = ReadFile(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::milliseconds(kGiveUpMs);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// One station run over `batches` batches of `size` modules each; the
// seconds of each batch, empty on failure. `beyond`, when given, gets each
// batch's seconds less its modules' longest transfer.
std::vector<double> Run(const std::string& folder, int size, int batches, int baud,
                        const std::vector<std::string>& stationExtra = {}, const std::vector<std::string>& simExtra = {},
                        std::vector<double>* beyond = nullptr) {
  const std::string rig = folder + "/rig" + std::to_string(size) + (stationExtra.empty() ? "" : "fw");
  const std::string log = rig + ".jsonl";
  const std::string err = rig + ".err";
  mkdir(rig.c_str(), 0755);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<std::string> args = {dtu::ProgramFolder() + "dtuctl", "station", "--config", folder + "/cfg.ini", "--dir",
                                   rig, "--log", log, "--count", std::to_string(size * batches), "--save-default"};
  args.insert(args.end(), stationExtra.begin(), stationExtra.end());
  const pid_t station = Spawn(args, null, null, errFd);
  close(null);
  close(errFd);
  std::vector<double> seconds;
  if (station < 0 || !WaitUntil([&] { return ReadFile(err).find("for modules") != std::string::npos; })) return {};
  std::vector<std::string> simArgs;
  if (baud > 0) simArgs = {"--baud", std::to_string(baud)};
  simArgs.insert(simArgs.end(), simExtra.begin(), simExtra.end());
  for (int batch = 0; batch < batches; ++batch) {
    std::vector<std::unique_ptr<SimProcess>> modules;
    for (int i = 0; i < size; ++i) {
      modules.push_back(std::make_unique<SimProcess>());
      std::vector<std::string> own = simArgs;
      own.insert(own.end(), {"--link", rig + "/m" + std::to_string(i), "--info",
                             "SN:B" + std::to_string(batch) + "M" + std::to_string(i)});
      if (beyond != nullptr) own.insert(own.end(), {"--transcript", rig + "/t" + std::to_string(i) + ".txt"});
      if (!modules.back()->Start(dtu::ProgramFolder() + "dtusim", own)) return {};
    }
    const auto start = Clock::now();
    const std::size_t want = static_cast<std::size_t>((batch + 1) * size);
    if (!WaitUntil([&] { return Lines(log) >= want; })) return {};
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (beyond != nullptr) {
      double transfer = 0;
      for (int i = 0; i < size; ++i)
        transfer = std::max(transfer, TransferSeconds(ReadTranscript(rig + "/t" + std::to_string(i) + ".txt")));
      beyond->push_back(seconds.back() - transfer);
    }
    // Unplugged before the next batch; the station sees them go.
    modules.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const int status = WaitExit(station, kGiveUpMs);
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s", ReadFile(err).c_str());
    return {};
  }
  return seconds;
}

void Print(const char* what, int size, const std::vector<double>& seconds) {
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("%s:", what);
  for (double s : seconds) std::printf(" %.2f s", s);
  std::printf("\n  median %.2f s for %d module(s): %.1f modules per minute\n", median, size, 60.0 * size / median);
}

// The line time of a transfer of `bytes`: 133-byte blocks out, a one-byte
// ACK back for each, 10 bits a byte.
double TransferLimit(std::size_t bytes, int baud) {
  const std::size_t blocks = (bytes + 127) / 128;
  return static_cast<double>(blocks * (133 + 1) * 10) / baud;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrintOverLimit(const char* what, const std::vector<double>& seconds, const std::vector<double>& beyond,
                    double limit) {
  const double median = Median(seconds);
  std::printf("  %s: median %.2f s per module, %.2f x the transfer's line limit (%.2f s)\n", what, median,
              median / limit, limit);
  std::printf("  %s: median %.2f s per module beyond its own transfer; with a transfer at the line limit %.2f x\n",
              what, Median(beyond), (limit + Median(beyond)) / limit);
}

}  // namespace

int main(int argc, char** argv) {
  int modules = 8, batches = 2, singles = 4, baud = 115200, firmwareKib = 256;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--modules") modules = std::atoi(argv[i + 1]);
    else if (option == "--batches") batches = std::atoi(argv[i + 1]);
    else if (option == "--singles") singles = std::atoi(argv[i + 1]);
    else if (option == "--baud") baud = std::atoi(argv[i + 1]);
    else if (option == "--firmware-kib") firmwareKib = std::atoi(argv[i + 1]);
  }
  if (modules < 1 || batches < 1 || singles < 1 || baud < 0 || firmwareKib < 0)
    return Fail("bad --modules, --batches, --singles, --baud or --firmware-kib");

  char folderTemplate[] = "/tmp/bench_station_XXXXXX";
  if (!mkdtemp(folderTemplate)) return Fail("cannot make a temporary folder");
  const std::string folder = folderTemplate;
  std::ofstream(folder + "/cfg.ini", std::ios::binary) << kConfig;

  std::printf("dtuctl station: enter, identity, apply, verify, save as default; line-rate emulation %s\n",
              baud > 0 ? (std::to_string(baud) + " baud").c_str() : "off");
  const std::vector<double> one = Run(folder, 1, singles, baud);
  if (one.empty()) return Fail("the run with one module at a time failed");
  Print("one at a time, each module", 1, one);
  const std::vector<double> many = Run(folder, modules, batches, baud);
  if (many.empty()) return Fail("the run with several modules at once failed");
  Print((std::to_string(modules) + " at once, each batch").c_str(), modules, many);

  if (firmwareKib > 0 && baud > 0) {
    std::string image(static_cast<std::size_t>(firmwareKib) * 1024, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 131 + 7);
    std::ofstream(folder + "/fw.bin", std::ios::binary) << image;
    const std::vector<std::string> station = {"--firmware", folder + "/fw.bin", "--firmware-version", "V9.9"};
    const std::vector<std::string> sim = {"--boot", "--flashed-version", "V9.9"};
    const double limit = TransferLimit(image.size(), baud);
    std::printf("with the firmware step first: a %d KiB image from the boot loader\n", firmwareKib);
    std::vector<double> oneBeyond, manyBeyond;
    const std::vector<double> oneFw = Run(folder, 1, singles, baud, station, sim, &oneBeyond);
    if (oneFw.empty()) return Fail("the firmware run with one module at a time failed");
    Print("one at a time, each module", 1, oneFw);
    PrintOverLimit("one at a time", oneFw, oneBeyond, limit);
    const std::vector<double> manyFw = Run(folder, modules, batches, baud, station, sim, &manyBeyond);
    if (manyFw.empty()) return Fail("the firmware run with several modules at once failed");
    Print((std::to_string(modules) + " at once, each batch").c_str(), modules, manyFw);
    PrintOverLimit((std::to_string(modules) + " at once (each on its own line)").c_str(), manyFw, manyBeyond, limit);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
