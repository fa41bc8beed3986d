/*
 * Owns an open serial port and its read and write threads. OpenPort opens the device, fills a
 * TPortLink with the settings the threads read live, and starts both threads. Only when both
 * threads are running does it store them in the members, so a non-null link_ means a fully open
 * port. Setters keep their values in members and, while a port is open, copy them into the link
 * and signal SettingsChanged. Worker reports reach the main thread as tasks stamped with a session
 * number; errors, hangups and empty-queue notices from an earlier open are dropped, while received
 * data is always delivered.
 */
#include "serial/Comm.h"

#include <algorithm>
#include <chrono>

#include "serial/LineSettings.h"
#include "serial/LowLatencyMode.h"
#include "serial/PortDevice.h"
#include "serial/PortLink.h"
#include "serial/ReadThread.h"
#include "serial/WriteThread.h"

namespace dtu {

// Turns the workers' reports into tasks on the main thread. Each task holds
// the component weakly, so one that runs after the component is gone does
// nothing but free what it carries.
class TComm::TPoster : public IPortEvents {
 public:
  TPoster(IMainThread& mainThread, std::weak_ptr<TComm*> comm, std::uint64_t session)
      : mainThread_(mainThread), comm_(std::move(comm)), session_(session) {}

  // Data carries no session check, so blocks read before a close still reach the handler.
  void ReceivedData(std::shared_ptr<char[]> block, std::uint16_t count) override {
    mainThread_.Post([comm = comm_, block = std::move(block), count] {
      if (auto c = comm.lock()) (*c)->DeliverData(block, count);
    });
  }
  void ReceiveError(std::uint32_t flags) override {
    mainThread_.Post([comm = comm_, session = session_, flags] {
      if (auto c = comm.lock()) (*c)->DeliverError(session, flags);
    });
  }
  void RequestHangup(std::string reason) override {
    mainThread_.Post([comm = comm_, session = session_, reason = std::move(reason)] {
      if (auto c = comm.lock()) (*c)->DeliverHangup(session, reason);
    });
  }
  void SendDataEmpty() override {
    mainThread_.Post([comm = comm_, session = session_] {
      if (auto c = comm.lock()) (*c)->DeliverSendDataEmpty(session);
    });
  }

 private:
  IMainThread& mainThread_;
  // A weak copy of self_. Once the destructor resets self_, tasks still queued find nothing to
  // deliver to.
  std::weak_ptr<TComm*> comm_;
  std::uint64_t session_;
};

TComm::TComm(IMainThread& mainThread)
    : mainThread_(mainThread), self_(std::make_shared<TComm*>(this)) {}

// Closes without waiting for the send queue. Resetting self_ afterwards turns any queued task into
// a no-op.
TComm::~TComm() {
  ClosePort(TPortClose::AtOnce);
  self_.reset();
}

std::string TComm::DevicePath() const { return PortDevicePath(commName_); }

void TComm::OpenPort() {
  if (link_) throw ECommsError(std::string(kMsgAlreadyOpen));

  // From here on, every failure path releases the device before throwing.
  const TPortHandle port = OpenPortDevice(DevicePath());

  std::unique_ptr<TPortLink> link;
  try {
    link = std::make_unique<TPortLink>();
  } catch (const std::exception& e) {
    ReleasePortDevice(port);
    throw ECommsError(std::string(kMsgNoEvent), e.what());
  }
  link->Port = port;
  // The link holds the current settings before any thread starts, so the first read already uses
  // them.
  link->Live.Store(timeouts_);
  link->Live.Store(line_);
  link->Live.LoneRepliesAtOnce.store(loneRepliesAtOnce_, std::memory_order_relaxed);
  link->Live.FastReplies.store(fastReplies_, std::memory_order_relaxed);
  link->Answer.Test = completeAnswer_;
  link->Answer.LastSent = lastSentText_;
  WriteLineSettings(port, line_);

  // A new number even if this open fails: whatever a thread of a failed open
  // posted must not pass for the next open's.
  const std::uint64_t session = ++session_;
  auto poster = std::make_unique<TPoster>(mainThread_, self_, session);
  auto reader = std::make_unique<TReadThread>(*link, *poster);
  auto writer = std::make_unique<TWriteThread>(*link, *poster);
  try {
    // If the read thread fails to start, the link and the poster are freed as their unique_ptrs go
    // out of scope.
    reader->Start();
  } catch (const std::exception& e) {
    ReleasePortDevice(port);
    throw ECommsError(std::string(kMsgNoReadThread), e.what());
  }
  try {
    writer->Start();
  } catch (const std::exception& e) {
    // The read thread is already running here, so it is stopped and joined before the port it
    // reads from is released.
    link->Stop.Set();
    reader->Join();
    ReleasePortDevice(port);
    throw ECommsError(std::string(kMsgNoWriteThread), e.what());
  }

  // ApplyLowLatency needs port_, so it runs after the members are set.
  port_ = port;
  link_ = std::move(link);
  poster_ = std::move(poster);
  reader_ = std::move(reader);
  writer_ = std::move(writer);
  ApplyLowLatency();
}

// The order matters. An optional drain comes first; then the stop signal; the reader is joined
// before output is flushed; closing the queue wakes the writer for its join; and the link is freed
// before the device is released.
void TComm::ClosePort(TPortClose how) {
  if (!link_) return;
  if (how == TPortClose::Drain) WaitForDrain();
  link_->Stop.Set();
  FlushInput(port_);
  reader_->Join();
  if (!link_->Drained.load(std::memory_order_acquire)) FlushOutput(port_);
  link_->Queue.Close();
  writer_->Join();
  reader_.reset();
  writer_.reset();
  poster_.reset();
  link_.reset();
  RestoreLowLatency();  // the mode belongs to the device and outlives this open
  ReleasePortDevice(port_);
  port_ = kNoPort;
}

// Waits in steps of at most 60000 ms so that each step fits the uint32 argument of Wait. Rounding
// up keeps a leftover fraction from ending the wait early. For example, a 150000 ms limit waits
// 60000, 60000, then 30000.
void TComm::WaitForDrain() {
  link_->Drain.Set();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(drainLimitMs_);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    if (link_->WriterEnded.Wait(static_cast<std::uint32_t>(std::min<long long>(left, 60000)))) return;
  }
}

void TComm::SetLowLatency(bool on) {
  // While no port is open, ApplyLowLatency does nothing; the mode is then applied by the next
  // OpenPort.
  if (lowLatency_ == on) return;
  lowLatency_ = on;
  if (on) {
    ApplyLowLatency();
  } else {
    RestoreLowLatency();
  }
}

void TComm::SetLoneRepliesAtOnce(bool on) {
  loneRepliesAtOnce_ = on;
  if (!link_) return;
  link_->Live.LoneRepliesAtOnce.store(on, std::memory_order_relaxed);
  link_->SettingsChanged.Set();  // a lone byte may already be waiting for its interval
}

void TComm::SetFastReplies(bool on) {
  fastReplies_ = on;
  if (!link_) return;
  link_->Live.FastReplies.store(on, std::memory_order_relaxed);
  link_->SettingsChanged.Set();  // a block may already be waiting for its interval
}

// Kept for the next open and, while a port is open, published to the read thread.
void TComm::SetCompleteAnswerTest(TCompleteAnswerTest test) {
  completeAnswer_ = std::move(test);
  PublishAnswerContext();
}

void TComm::SetLastSentText(std::string_view text) {
  lastSentText_.assign(text);
  PublishAnswerContext();
}

void TComm::PublishAnswerContext() {
  if (!link_) return;
  TAnswerContext& answer = link_->Answer;
  {
    // The test and the text are replaced together under the lock, and Version is bumped only after
    // both are replaced.
    std::lock_guard<std::mutex> lock(answer.Lock);
    answer.Test = completeAnswer_;
    answer.LastSent = lastSentText_;
    answer.Version.fetch_add(1, std::memory_order_release);
  }
}

void TComm::ApplyLowLatency() {
  // lowLatencyBefore_ keeps the device's earlier mode. It is set once per open, so a repeated call
  // cannot overwrite the saved mode.
  if (!lowLatency_ || port_ == kNoPort || lowLatencyBefore_) return;
  lowLatencyBefore_ = SwitchLowLatencyMode(port_, true);
}

// Puts back the saved mode and clears it, so the next open saves afresh.
void TComm::RestoreLowLatency() {
  if (!lowLatencyBefore_) return;
  if (port_ != kNoPort) SwitchLowLatencyMode(port_, *lowLatencyBefore_);
  lowLatencyBefore_.reset();
}

// Returns false when no port is open, when length is 0 or when memory runs out; otherwise it
// returns Push's result. The bytes are copied into a string, so the caller's buffer can be reused
// at once.
bool TComm::WritePortData(const void* data, std::uint16_t length) {
  if (!link_ || length == 0) return false;
  try {
    return link_->Queue.Push(std::string(static_cast<const char*>(data), length));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// With no port open, the queue counts as empty.
bool TComm::SendQueueEmpty() const { return link_ ? link_->Queue.SendQueueEmpty() : true; }

void TComm::SetLineSettings(const TLineSettings& line) {
  if (line_ == line) return;
  line_ = line;
  ApplyLineSettings();
}

void TComm::SetTimeouts(const TTimeouts& timeouts) {
  if (timeouts_ == timeouts) return;
  timeouts_ = timeouts;
  ApplyTimeouts();
}

// Goes through SetTimeouts, so an unchanged interval does nothing.
void TComm::SetReadIntervalTimeout(std::uint32_t ms) {
  TTimeouts timeouts = timeouts_;
  timeouts.ReadIntervalTimeout = ms;
  SetTimeouts(timeouts);
}

void TComm::ApplyLineSettings() {
  if (!link_) return;
  link_->Live.Store(line_);
  // The new settings are written to the device at once.
  WriteLineSettings(port_, line_);
}

void TComm::ApplyTimeouts() {
  if (!link_) return;
  link_->Live.Store(timeouts_);
  link_->SettingsChanged.Set();  // the receive thread may be waiting on the old interval
}

void TComm::DeliverData(const std::shared_ptr<char[]>& block, std::uint16_t count) {
  // Blocks read before a close still reach the handler, in order. Each
  // handler runs from a copy: it may replace itself or drop the component.
  if (auto handler = OnReceiveData) handler(this, block.get(), count);
}

void TComm::DeliverError(std::uint64_t session, std::uint32_t flags) {
  // Reports from an earlier open are dropped.
  if (!IsCurrent(session)) return;
  if (auto handler = OnReceiveError) handler(this, flags);
}

void TComm::DeliverHangup(std::uint64_t session, const std::string& reason) {
  if (!IsCurrent(session)) return;
  // The reason is stored before the handler runs, so the handler can read it.
  hangupReason_ = reason;
  if (auto handler = OnRequestHangup) handler(this);
}

void TComm::DeliverSendDataEmpty(std::uint64_t session) {
  if (!IsCurrent(session)) return;
  if (auto handler = OnSendDataEmpty) handler(this);
}

}  // namespace dtu
