// The receive thread on a pipe: unlike a pty, a pipe carries the driver's
// error marks unchanged, so line errors can be staged byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "serial/PortLink.h"
#include "serial/ReadThread.h"

namespace dtu {
namespace {

using namespace std::string_literals;

class RecordingEvents : public IPortEvents {
 public:
  void ReceivedData(std::shared_ptr<char[]> block, std::uint16_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (block[count] != 0) zeroAfterEachBlock_ = false;
    data_.append(block.get(), count);
    order_.push_back("data");
    cv_.notify_all();
  }
  void ReceiveError(std::uint32_t flags) override {
    std::lock_guard<std::mutex> lock(mutex_);
    errors_.push_back(flags);
    order_.push_back("error");
    cv_.notify_all();
  }
  void RequestHangup(std::string reason) override {
    std::lock_guard<std::mutex> lock(mutex_);
    hangups_.push_back(std::move(reason));
    order_.push_back("hangup");
    cv_.notify_all();
  }
  void SendDataEmpty() override {}

  // Waits (generously) until `done` holds for the recorded state.
  bool WaitFor(const std::function<bool(const RecordingEvents&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return done(*this); });
  }
  template <class F>
  auto Inspect(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*this);
  }

  std::string data_;
  std::vector<std::uint32_t> errors_;
  std::vector<std::string> hangups_;
  std::vector<std::string> order_;
  bool zeroAfterEachBlock_ = true;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

class ReadThreadOnPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
    ASSERT_EQ(::fcntl(readEnd_, F_SETFL, O_NONBLOCK), 0);
    link_.Port = readEnd_;
    link_.Live.ReadIntervalTimeout = 30;
  }
  void TearDown() override {
    link_.Stop.Set();
    thread_.Join();
    CloseWriteEnd();
    ::close(readEnd_);
  }
  void Send(const std::string& bytes) { ASSERT_EQ(::write(writeEnd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void CloseWriteEnd() {
    if (writeEnd_ >= 0) ::close(writeEnd_);
    writeEnd_ = -1;
  }

  int readEnd_ = -1, writeEnd_ = -1;
  TPortLink link_;
  RecordingEvents events_;
  TReadThread thread_{link_, events_};
};

TEST_F(ReadThreadOnPipe, EachLineErrorIsReportedOnceAndReceptionGoesOn) {
  thread_.Start();

  // Parity not checked: a marked byte can only be a framing error.
  Send("ok\xFF\x00" "Cmore"s);
  ASSERT_TRUE(events_.WaitFor([](auto& e) { return e.data_ == "okCmore"; }));
  Send("plain");
  ASSERT_TRUE(events_.WaitFor([](auto& e) { return e.data_ == "okCmoreplain"; }));
  EXPECT_EQ(events_.Inspect([](auto& e) { return e.errors_; }), std::vector<std::uint32_t>{CE_FRAME});

  link_.Live.ParityChecked = true;
  Send("\xFF\x00Z"s);
  ASSERT_TRUE(events_.WaitFor([](auto& e) { return e.errors_.size() == 2; }));
  Send("\xFF\x00\x00!"s);  // a break
  ASSERT_TRUE(events_.WaitFor([](auto& e) { return e.data_ == "okCmoreplainZ\0!"s; }));
  Send("\xFF\xFF"s);  // a real FF: no error
  ASSERT_TRUE(events_.WaitFor([](auto& e) { return e.data_ == "okCmoreplainZ\0!\xFF"s; }));

  const std::vector<std::uint32_t> expected = {CE_FRAME, CE_RXPARITY, CE_BREAK};
  EXPECT_EQ(events_.Inspect([](auto& e) { return e.errors_; }), expected);
  EXPECT_TRUE(events_.Inspect([](auto& e) { return e.zeroAfterEachBlock_ && e.hangups_.empty(); }));
}

TEST_F(ReadThreadOnPipe, ClosedSourceDeliversWhatCameThenHangsUpOnce) {
  link_.Live.ReadIntervalTimeout = 5000;  // the block can only end by the hang-up
  thread_.Start();
  Send("bye");
  CloseWriteEnd();
  ASSERT_TRUE(events_.WaitFor([](auto& e) { return !e.hangups_.empty(); }));
  thread_.Join();  // ends by itself, without the stop signal

  const std::vector<std::string> order = {"data", "hangup"};
  EXPECT_EQ(events_.Inspect([](auto& e) { return e.order_; }), order);
  EXPECT_EQ(events_.Inspect([](auto& e) { return e.data_; }), "bye");
  EXPECT_NE(events_.Inspect([](auto& e) { return e.hangups_[0]; }), "");
}

TEST_F(ReadThreadOnPipe, StopEndsTheThreadWhileAChunkIsGathered) {
  link_.Live.ReadIntervalTimeout = 60000;
  thread_.Start();
  Send("partial");
  // Whatever the thread is doing, the stop signal ends it at once.
  link_.Stop.Set();
  thread_.Join();
  EXPECT_TRUE(events_.Inspect([](auto& e) { return e.hangups_.empty(); }));
}

}  // namespace
}  // namespace dtu
