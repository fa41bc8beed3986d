// Delivery latency: from the last byte written on the far side of a pty to
// the block's arrival in OnReceiveData on the main thread, per read interval.
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "SerialBenchSupport.h"
#include "serial/Comm.h"

using namespace dtu;
using namespace dtu::bench;

int main() {
  constexpr int kSamples = 30;
  std::printf("read interval | overhead beyond the interval (ms): mean   p50    p90    max\n");
  // Each read interval gets a fresh main thread, pty and TComm, so nothing carries over from one
  // interval to the next.
  for (std::uint32_t interval : {10u, 20u, 60u, 80u, 200u}) {
    BlockingMainThread main;
    Pty pty;
    TComm comm(main);
    comm.SetCommName(pty.slave);
    comm.SetReadIntervalTimeout(interval);
    Clock::time_point arrived;
    int blocks = 0;
    // Runs on the main thread inside RunUntil, so `arrived` and `blocks` are only touched there;
    // `blocks` grows by one per delivered block.
    comm.OnReceiveData = [&](TComm*, const char*, std::uint16_t) {
      arrived = Clock::now();
      ++blocks;
    };
    comm.OpenPort();
    std::vector<double> overhead;
    const std::string reply = "\r\n+VER:V1.0.0\r\n\r\nOK\r\n";
    for (int i = 0; i < kSamples; ++i) {
      const int before = blocks;
      pty.WriteAll(reply.data(), reply.size());
      // Taken after WriteAll returns, once the last byte is in the pty, so the time spent writing
      // is not counted.
      const auto written = Clock::now();
      // False only when 5 s pass with no new block.
      if (!main.RunUntil([&] { return blocks > before; }, std::chrono::seconds(5))) {
        std::printf("no block within 5 s\n");
        return 1;
      }
      const double ms = std::chrono::duration<double, std::milli>(arrived - written).count();
      // At a 20 ms interval, a block arriving 23 ms after the write counts as 3 ms of overhead.
      overhead.push_back(ms - interval);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    comm.ClosePort();
    std::sort(overhead.begin(), overhead.end());
    double sum = 0;
    for (double v : overhead) sum += v;
    // With 30 sorted samples, p50 is element 15 and p90 element 27.
    std::printf("%10u ms | %40.3f %6.3f %6.3f %6.3f\n", interval, sum / overhead.size(),
                overhead[overhead.size() / 2], overhead[overhead.size() * 9 / 10], overhead.back());
  }
  return 0;
}
