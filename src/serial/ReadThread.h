#pragma once
// The receive thread: waits in one poll (Linux) or one WaitForMultipleObjects
// (Windows) for data, line events, new settings and the stop signal, cuts the
// input into blocks and reports blocks, line errors and a lost device.
//
// Where a block ends is TBlockFramer's decision, with the rules of the link's
// live settings: after ReadIntervalTimeout ms of quiet, at 4096 bytes, when
// the read total time-out has passed, and with fast replies after a short
// gap behind a complete answer.
#include <cstdint>
#include <thread>

#include "serial/PortLink.h"

namespace dtu {

class TReadThread {
 public:
  static constexpr std::size_t kBlockSize = TBlockFramer::kBlockSize;

  TReadThread(TPortLink& link, IPortEvents& events) : link_(link), events_(events) {}
  ~TReadThread() { Join(); }
  TReadThread(const TReadThread&) = delete;
  TReadThread& operator=(const TReadThread&) = delete;

  void Start();  // throws std::system_error when no thread can be made
  void Join();   // after link.Stop is set, returns promptly

 private:
  void Run();
  // The system's part: names the thread or raises its priority, and takes
  // the finer timer the end of a block needs.
  void PrepareThread();
  void Body();

  // Hands the gathered block, if any, to the events and starts a new one.
  void Deliver(TBlockFramer& framer);
  // Gives the framer what the main thread may have changed since it last
  // looked: the time-outs, the fast replies and the text sent last.
  void RefreshRules(TBlockFramer& framer, std::uint64_t& answerVersion);

  TPortLink& link_;
  IPortEvents& events_;
  std::thread thread_;
};

}  // namespace dtu
