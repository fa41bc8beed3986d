/*
 * Starts and joins the receive thread and turns its exceptions into a hang-up request. Also hands
 * finished blocks to the events and passes changed rules into the framer.
 */
#include "serial/ReadThread.h"

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace dtu {

void TReadThread::Start() { thread_ = std::thread([this] { Run(); }); }

void TReadThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TReadThread::Run() {
  PrepareThread();
  try {
    Body();
  } catch (const std::exception& e) {
    events_.RequestHangup(std::string("receive: ") + e.what());
  }
}

void TReadThread::Deliver(TBlockFramer& framer) {
  if (framer.Empty()) return;
  const std::string_view block = framer.Block();
  // One byte more for the zero that IPortEvents promises after the data. The count fits 16 bits
  // because a block ends at kBlockSize.
  std::shared_ptr<char[]> copy(new char[block.size() + 1]);
  std::memcpy(copy.get(), block.data(), block.size());
  copy[block.size()] = 0;
  events_.ReceivedData(std::move(copy), static_cast<std::uint16_t>(block.size()));
  framer.Clear();
}

void TReadThread::RefreshRules(TBlockFramer& framer, std::uint64_t& answerVersion) {
  framer.SetRules(link_.Live.FramingRules());
  TAnswerContext& answer = link_.Answer;
  if (answer.Version.load(std::memory_order_acquire) == answerVersion) return;
  std::lock_guard<std::mutex> lock(answer.Lock);
  // Read again under the lock, so the remembered version belongs to the test and text copied with
  // it.
  answerVersion = answer.Version.load(std::memory_order_relaxed);
  framer.SetCompleteAnswerTest(answer.Test);
  framer.SetLastSent(answer.LastSent);
}

}  // namespace dtu
