#pragma once
// The transmit thread: takes blocks from its queue in order and writes each
// one whole, waiting in one poll for room on the port (Linux), or for its
// overlapped write (Windows), together with the stop signal.
// Reports each run of writes that empties the queue (and the first empty
// queue after the start), and a failed or timed-out write as a hang-up.
// Asked to drain, it ends once the queue is empty and the driver has sent
// everything.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "serial/PortLink.h"

namespace dtu {

// The time a block may take on the line, from the write time-outs at its
// start: none when they add up to 0.
class TWriteDeadline {
 public:
  TWriteDeadline(const TLiveSettings& live, std::size_t length);
  bool Limited() const { return limitMs_ > 0; }
  // Milliseconds until the deadline, rounded up, at most 1000000 (a wait
  // then looks again); 0 once it has passed.
  long long LeftMs() const;

 private:
  using Clock = std::chrono::steady_clock;
  std::uint64_t limitMs_;
  Clock::time_point end_;
};

class TWriteThread {
 public:
  TWriteThread(TPortLink& link, IPortEvents& events) : link_(link), events_(events) {}
  ~TWriteThread() { Join(); }
  TWriteThread(const TWriteThread&) = delete;
  TWriteThread& operator=(const TWriteThread&) = delete;

  void Start();  // throws std::system_error when no thread can be made
  void Join();   // after link.Stop is set, returns promptly

 private:
  void Run();
  void Body();

  // The system's part:
  // names the thread, or raises its priority;
  void PrepareThread();
  // waits for a block, a drain or the stop signal: false on the stop, or on
  // a failed wait (reported as a hang-up);
  bool WaitForWork();
  // writes the block whole: false when stopped, or on a hang-up (reported);
  bool WriteBlock(const std::string& block);
  // true once the driver holds no more output; false when stopped first.
  bool WaitLineEmpty();

  TPortLink& link_;
  IPortEvents& events_;
  std::thread thread_;
};

}  // namespace dtu
