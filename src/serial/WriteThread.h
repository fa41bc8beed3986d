#pragma once
// The transmit thread: takes blocks from its queue in order and writes each
// one whole, waiting in one poll for room on the port (Linux), or for its
// overlapped write (Windows), together with the stop signal.
// Reports each run of writes that empties the queue (and the first empty
// queue after the start), and a failed or timed-out write as a hang-up.
// Asked to drain, it ends once the queue is empty and the driver has sent
// everything.
#include <string>
#include <thread>

#include "serial/PortLink.h"

namespace dtu {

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
  bool WriteBlock(const std::string& block);
  // True once the driver holds no more output; false when stopped first.
  bool WaitLineEmpty();

  TPortLink& link_;
  IPortEvents& events_;
  std::thread thread_;
};

}  // namespace dtu
