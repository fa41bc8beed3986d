#pragma once
// The receive thread: waits in one poll for data and the stop signal, cuts the
// input into blocks and reports blocks, line errors and a lost device.
//
// A block ends when the line has been quiet for ReadIntervalTimeout ms, when
// 4096 bytes are gathered, or when the read total time-out (multiplier * 4096
// + constant, counted from the block's first byte) has passed. With interval
// and totals all 0, every read is a block of its own.
#include <thread>

#include "serial/PortLink.h"

namespace dtu {

class TReadThread {
 public:
  static constexpr std::size_t kBlockSize = 4096;

  TReadThread(TPortLink& link, IPortEvents& events) : link_(link), events_(events) {}
  ~TReadThread() { Join(); }
  TReadThread(const TReadThread&) = delete;
  TReadThread& operator=(const TReadThread&) = delete;

  void Start();  // throws std::system_error when no thread can be made
  void Join();   // after link.Stop is set, returns promptly

 private:
  void Run();
  void Body();

  TPortLink& link_;
  IPortEvents& events_;
  std::thread thread_;
};

}  // namespace dtu
