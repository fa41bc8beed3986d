/*
 * Passes blocks from the main thread to the transmit thread under one mutex. An atomic flag lets
 * the main thread learn, without locking, whether everything queued has been written.
 */
#include "serial/TransmitQueue.h"

namespace dtu {

bool TTransmitQueue::Push(std::string block) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    blocks_.push_back(std::move(block));
    empty_.store(false, std::memory_order_release);
  }
  wake_.Set();
  return true;
}

bool TTransmitQueue::Pop(std::string& block) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (blocks_.empty()) {
    empty_.store(true, std::memory_order_release);
    return false;
  }
  block = std::move(blocks_.front());
  blocks_.pop_front();
  return true;
}

void TTransmitQueue::MarkWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  // After the last block is taken, empty_ stays false until this runs, so SendQueueEmpty waits for
  // the write itself.
  if (blocks_.empty()) empty_.store(true, std::memory_order_release);
}

void TTransmitQueue::Close() {
  std::deque<std::string> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // The dropped blocks are freed after the lock is released.
    dropped.swap(blocks_);
    empty_.store(true, std::memory_order_release);
  }
}

}  // namespace dtu
