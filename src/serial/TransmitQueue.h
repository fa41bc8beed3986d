#pragma once
// The transmit thread's queue: blocks handed over by the main thread, taken in
// order by the transmit thread. The mutex guards only the hand-over itself.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "serial/WakeEvent.h"

namespace dtu {

class TTransmitQueue {
 public:
  // Main thread. False once the transmit thread has ended (Close).
  bool Push(std::string block);

  // Transmit thread. Takes the oldest block; false when there is none.
  bool Pop(std::string& block);
  // Transmit thread, after a block went out whole.
  void MarkWritten();
  // Either thread: no further blocks are taken; queued ones are dropped.
  void Close();

  // Set while blocks may be waiting; ClearWake before each Pop round.
  const TWakeEvent& Wake() const { return wake_; }
  void ClearWake() { wake_.Clear(); }

  // False from a Push until the transmit thread has written that block.
  bool SendQueueEmpty() const { return empty_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::deque<std::string> blocks_;
  bool closed_ = false;
  std::atomic<bool> empty_{true};
  TWakeEvent wake_;
};

}  // namespace dtu
