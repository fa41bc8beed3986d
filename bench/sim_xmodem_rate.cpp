// How close an XModem-CRC transfer to dtusim's boot loader comes to the line
// limit under line-rate emulation. lrzsz's sx sends a random image; the time
// is compared with image bytes x 133/128 x 10 / baud.
//
//   bench_sim_xmodem_rate [--baud N] [--kib N] [--dtusim PATH]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/AppFolder.h"
#include "../sim/SimPeer.h"

namespace {

using namespace dtu::simpeer;

// Prints the reason to stderr and gives exit status 1, which main returns directly.
int Fail(const char* what) {
  std::fprintf(stderr, "bench_sim_xmodem_rate: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int baud = 115200;
  std::size_t kib = 256;
  std::string dtusim = dtu::ProgramFolder() + "dtusim";
  // Options are read in pairs, so a trailing option without a value is ignored and unknown options
  // are skipped silently.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--baud") baud = std::atoi(argv[i + 1]);
    else if (option == "--kib") kib = static_cast<std::size_t>(std::atoi(argv[i + 1]));
    else if (option == "--dtusim") dtusim = argv[i + 1];
  }
  std::string sx = FindProgram("sx");
  if (sx.empty()) return Fail("lrzsz's sx is not installed");
  // atoi returns 0 for text that is not a number, so a value like "--kib x" is rejected here.
  if (baud <= 0 || kib == 0) return Fail("bad --baud or --kib");

  char folderTemplate[] = "/tmp/bench_sim_xmodem_XXXXXX";
  if (!mkdtemp(folderTemplate)) return Fail("cannot make a temporary folder");
  std::string folder = folderTemplate;
  std::string source = folder + "/image.bin", target = folder + "/received.bin", transcript = folder + "/t.txt";

  std::string image(kib * 1024, '\0');
  // The fixed seed makes the same image every run, so timings can be compared from run to run.
  std::mt19937 random(42);
  for (auto& b : image) b = static_cast<char>(random() & 0xFF);
  std::ofstream(source, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

  int result = 0;
  {
    SimProcess sim;
    if (!sim.Start(dtusim, {"--boot", "--baud", std::to_string(baud), "--image", target, "--transcript", transcript})) {
      return Fail("dtusim did not start");
    }
    int fd = OpenRawTerminal(sim.Path());
    if (fd < 0) return Fail("cannot open the terminal");
    // Boot loader dialogue: wait for a prompt ending in "module\r\n>", send F, then wait for one
    // ending in "'N'\r\n>", send Y, and expect exactly the echo "Y\r\n", with 20000 as the limit
    // for each read; the first step that fails stops the chain.
    bool handshake = ReadUntilContains(fd, "module\r\n>", 20000).ends_with("module\r\n>") && WriteAll(fd, "F") &&
                     ReadUntilContains(fd, "'N'\r\n>", 20000).ends_with("'N'\r\n>") && WriteAll(fd, "Y") &&
                     ReadUntilContains(fd, "Y\r\n", 20000) == "Y\r\n";
    if (!handshake) return Fail("boot loader handshake failed");

    std::int64_t start = NowMs();
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // sx reads and writes the terminal directly, and its stderr goes to /dev/null.
    pid_t pid = Spawn({sx, "-X", source}, fd, fd, devNull);
    close(devNull);
    int status = pid < 0 ? -1 : WaitExit(pid, 600000);
    double wallSeconds = static_cast<double>(NowMs() - start) / 1000.0;
    close(fd);
    sim.Stop();

    std::string received = ReadWholeFile(target);
    // The saved file can be longer than the image because the last block is padded, so only the
    // image-length prefix is compared.
    bool intact = WIFEXITED(status) && WEXITSTATUS(status) == 0 && received.size() >= image.size() &&
                  received.compare(0, image.size(), image) == 0;
    // For 256 KiB at 115200 baud: 262,144 × 133/128 = 272,384 bytes, × 10 bits = 2,723,840, /
    // 115200 ≈ 23.644 s.
    double limit = static_cast<double>(image.size()) * 133.0 / 128.0 * 10.0 / baud;
    double transfer = TransferSeconds(ReadTranscript(transcript));

    std::printf("XModem-CRC to the dtusim boot loader with lrzsz sx, line-rate emulation\n");
    // Blocks are rounded up to whole 128-byte blocks: 262,144 bytes make 2048 blocks.
    std::printf("  image            %zu KiB (%zu blocks)\n", kib, (image.size() + 127) / 128);
    std::printf("  baud             %d (10 bits per byte)\n", baud);
    std::printf("  line limit       %.3f s  (bytes x 133/128 x 10 / baud)\n", limit);
    std::printf("  transfer         %.3f s  first block to answer of EOT   ratio %.3f\n", transfer,
                transfer / limit);
    std::printf("  sx run           %.3f s  start to exit (with 'C' wait)   ratio %.3f\n", wallSeconds,
                wallSeconds / limit);
    std::printf("  image intact     %s\n", intact ? "yes" : "NO");
    // Exit status 0 requires both an intact image and a transfer time from the transcript.
    result = intact && transfer > 0 ? 0 : 1;
  }
  // The three files are removed first, because rmdir only removes an empty folder.
  std::remove(source.c_str());
  std::remove(target.c_str());
  std::remove(transcript.c_str());
  rmdir(folder.c_str());
  return result;
}
