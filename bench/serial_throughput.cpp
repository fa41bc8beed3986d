// Throughput over a pty at full speed in both directions, and the CPU the
// worker threads spend while the line is idle for 10 s.
#include <cstdio>
#include <string>
#include <thread>

#include "SerialBenchSupport.h"
#include "serial/Comm.h"

using namespace dtu;
using namespace dtu::bench;

namespace {

// 64 << 20 is 67,108,864 bytes (64 MiB), and main prints kTotal >> 20, which is 64.
constexpr std::size_t kTotal = 64u << 20;  // bytes per direction

double Receive() {
  BlockingMainThread main;
  Pty pty;
  TComm comm(main);
  comm.SetCommName(pty.slave);
  comm.SetReadIntervalTimeout(10);
  std::size_t got = 0;
  // The callback only adds up the byte counts, and the RunUntil predicate below stops once that
  // sum reaches kTotal.
  comm.OnReceiveData = [&](TComm*, const char*, std::uint16_t n) { got += n; };
  comm.OpenPort();
  const std::string chunk(65536, 'r');
  const auto start = Clock::now();
  std::thread writer([&] {
    for (std::size_t sent = 0; sent < kTotal; sent += chunk.size()) pty.WriteAll(chunk.data(), chunk.size());
  });
  // If 120 s pass first, ok is false and the function reports 0 instead of a rate.
  const bool ok = main.RunUntil([&] { return got >= kTotal; }, std::chrono::seconds(120));
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  comm.ClosePort();
  // Decimal megabytes: for example, 67,108,864 bytes in 2.0 s gives about 33.6 MB/s.
  return ok ? kTotal / s / 1e6 : 0;
}

double Transmit() {
  BlockingMainThread main;
  Pty pty;
  TComm comm(main);
  comm.SetCommName(pty.slave);
  comm.OpenPort();
  // 65535 rather than 65536 because WritePortData takes a uint16_t length, and 65536 would wrap to
  // 0.
  const std::string chunk(65535, 't');
  // 67,108,864 / 65535 = 1024 blocks, or 67,107,840 bytes, so 1024 bytes fewer than kTotal are
  // sent, and the checks below use blocks * chunk.size().
  const std::size_t blocks = kTotal / chunk.size();
  std::size_t got = 0;
  const auto start = Clock::now();
  std::thread reader([&] {
    char buf[65536];
    while (got < blocks * chunk.size()) {
      const ssize_t n = ::read(pty.master, buf, sizeof buf);
      // On EOF or a read error the loop ends early, got falls short, and the function returns 0.
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  });
  for (std::size_t i = 0; i < blocks; ++i) {
    comm.WritePortData(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
  }
  // The reader is joined before the clock is read, so the time runs until the last byte is drained
  // from the master side.
  reader.join();
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  comm.ClosePort();
  return got == blocks * chunk.size() ? got / s / 1e6 : 0;
}

void Idle() {
  BlockingMainThread main;
  Pty pty;
  TComm comm(main);
  comm.SetCommName(pty.slave);
  comm.OpenPort();
  // The 200 ms run lets the start-up work finish, so the CPU samples below cover only the idle
  // line.
  main.RunUntil([] { return false; }, std::chrono::milliseconds(200));  // the first SendDataEmpty
  const std::int64_t rx0 = ThreadCpuNs("dtu-rx"), tx0 = ThreadCpuNs("dtu-tx");
  main.RunUntil([] { return false; }, std::chrono::seconds(10));
  const std::int64_t rx1 = ThreadCpuNs("dtu-rx"), tx1 = ThreadCpuNs("dtu-tx");
  comm.ClosePort();
  // A negative reading means the named thread was not found, so no difference is printed.
  if (rx0 < 0 || tx0 < 0) {
    std::printf("idle 10 s CPU: worker threads not found\n");
    return;
  }
  std::printf("idle 10 s CPU: receive thread %.3f ms, transmit thread %.3f ms (since start: %.3f / %.3f ms)\n",
              (rx1 - rx0) / 1e6, (tx1 - tx0) / 1e6, rx1 / 1e6, tx1 / 1e6);
}

}  // namespace

int main() {
  std::printf("receive over pty:  %.1f MB/s (%zu MiB)\n", Receive(), kTotal >> 20);
  std::printf("transmit over pty: %.1f MB/s (%zu MiB)\n", Transmit(), kTotal >> 20);
  Idle();
  return 0;
}
