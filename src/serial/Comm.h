#pragma once
// TComm: the serial port component. Opens one serial device by name (a tty
// on Linux, a COM port on Windows) with the line settings it was given and runs a receive and a transmit thread while
// the port is open. Every event is raised on the main thread, through the
// injected IMainThread; the worker threads never call the handlers.
//
// All members are for the main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "serial/BlockFramer.h"
#include "serial/CommError.h"
#include "serial/CommTypes.h"
#include "serial/PortHandle.h"
#include "support/MainThread.h"

namespace dtu {

class TReadThread;
enum class TPortClose { Drain, AtOnce };

class TWriteThread;
struct TPortLink;

class TComm {
 public:
  using TReceiveDataEvent = std::function<void(TComm* Sender, const char* Buffer, std::uint16_t BufferLength)>;
  using TReceiveErrorEvent = std::function<void(TComm* Sender, std::uint32_t EventMask)>;
  using TNotifyEvent = std::function<void(TComm* Sender)>;
  using TSendDataEmptyEvent = std::function<void(TComm* Sender)>;

  explicit TComm(IMainThread& mainThread);
  // Closes the port at once first, so no worker outlives the component; notifications
  // still queued on the main thread are then dropped (blocks freed).
  ~TComm();
  TComm(const TComm&) = delete;
  TComm& operator=(const TComm&) = delete;

  // Opens CommName ("ttyUSB0" means /dev/ttyUSB0, a name with '/' is a path;
  // on Windows "COM5" means \\.\COM5, a name with '\' is used as given)
  // read/write, exclusive, applies the settings and starts both threads.
  // Throws ECommsError; the component is then as before the call.
  void OpenPort();
  // Stops both threads and closes the port; does nothing while closed.
  // Drain, the normal close, first lets the blocks still queued and what the
  // driver holds reach the line, waiting at most DrainLimitMs; what has not
  // gone out by then is dropped. AtOnce drops it at once and never waits on
  // the device: for a lost port, a reopen, a line-error recovery.
  void ClosePort(TPortClose how = TPortClose::Drain);
  // Hands a copy of the block to the transmit thread. False while closed,
  // for length 0, or when the transmit thread has ended.
  bool WritePortData(const void* data, std::uint16_t length);

  bool SendQueueEmpty() const;
  // 0 while closed; the descriptor or handle otherwise (never 0 then).
  std::uint32_t ComHandle() const { return port_ == kNoPort ? 0 : static_cast<std::uint32_t>(port_); }
  // The device path the last OpenPort used or would use.
  std::string DevicePath() const;
  // What the system reported for the last OnRequestHangup.
  const std::string& HangupReason() const { return hangupReason_; }

  // Events; raised only when assigned.
  TReceiveDataEvent OnReceiveData;
  TReceiveErrorEvent OnReceiveError;
  TNotifyEvent OnRequestHangup;
  TSendDataEmptyEvent OnSendDataEmpty;

  // CommName is used by the next open; a change of the line settings or
  // the read interval is applied at once while open.
  const std::string& CommName() const { return commName_; }
  void SetCommName(const std::string& value) { commName_ = value; }

  const TLineSettings& LineSettings() const { return line_; }
  void SetLineSettings(const TLineSettings& line);
  std::uint32_t BaudRate() const { return line_.BaudRate; }

  const TTimeouts& Timeouts() const { return timeouts_; }
  void SetTimeouts(const TTimeouts& timeouts);
  std::uint32_t ReadIntervalTimeout() const { return timeouts_.ReadIntervalTimeout; }
  void SetReadIntervalTimeout(std::uint32_t ms);

  // The driver's low-latency mode while the port is open, for transfers
  // whose pace depends on how soon each reply is seen. The setting the
  // device had is restored when this is switched off and before the port
  // closes. Drivers without the mode, and pseudo-terminals, are left alone;
  // on Windows there is nothing to switch (see LowLatencyMode.h).
  bool LowLatency() const { return lowLatency_; }
  void SetLowLatency(bool on);

  // A block that is a single XModem ACK (06) or NAK (15), with no byte
  // behind it at the driver, is delivered at once instead of after the read
  // interval: a stop-and-wait sender loses the whole interval on every block
  // otherwise. Bytes that follow it later start a block of their own.
  bool LoneRepliesAtOnce() const { return loneRepliesAtOnce_; }
  void SetLoneRepliesAtOnce(bool on);

  // The longest a normal close waits for queued output (2000 ms).
  std::uint32_t DrainLimitMs() const { return drainLimitMs_; }
  void SetDrainLimitMs(std::uint32_t ms) { drainLimitMs_ = ms; }
  // Fast replies: while on, a block whose bytes end with a complete answer
  // ends once the line has been quiet for the confirmation gap (3.5
  // character times, at least 1 ms) instead of the read interval. The
  // component knows no answers: the test comes from its user, who also
  // reports each text it sends (SetLastSentText) before writing it. The test
  // runs on the receive thread and must depend on its arguments alone.
  bool FastReplies() const { return fastReplies_; }
  void SetFastReplies(bool on);
  void SetCompleteAnswerTest(TCompleteAnswerTest test);
  void SetLastSentText(std::string_view text);
  const std::string& LastSentText() const { return lastSentText_; }

 private:
  class TPoster;

  // Both do nothing while closed; the device's answer is not acted upon.
  void ApplyLineSettings();
  void ApplyTimeouts();
  void WaitForDrain();
  void ApplyLowLatency();
  void RestoreLowLatency();
  void PublishAnswerContext();

  // Main-thread ends of the workers' notifications.
  void DeliverData(const std::shared_ptr<char[]>& block, std::uint16_t count);
  void DeliverError(std::uint64_t session, std::uint32_t flags);
  void DeliverHangup(std::uint64_t session, const std::string& reason);
  void DeliverSendDataEmpty(std::uint64_t session);
  bool IsCurrent(std::uint64_t session) const { return link_ != nullptr && session == session_; }

  IMainThread& mainThread_;
  std::shared_ptr<TComm*> self_;  // notifications hold it weakly: dropped once the component is gone
  std::string commName_ = "COM2";
  TLineSettings line_;
  TTimeouts timeouts_;
  std::string hangupReason_;

  bool lowLatency_ = false;
  bool loneRepliesAtOnce_ = false;
  std::uint32_t drainLimitMs_ = 2000;
  bool fastReplies_ = false;
  TCompleteAnswerTest completeAnswer_;
  std::string lastSentText_;
  std::optional<bool> lowLatencyBefore_;  // set while this component changed the driver's mode

  TPortHandle port_ = kNoPort;
  std::uint64_t session_ = 0;  // counts opens; notifications of an older open are stale
  std::unique_ptr<TPortLink> link_;
  std::unique_ptr<TPoster> poster_;
  std::unique_ptr<TReadThread> reader_;
  std::unique_ptr<TWriteThread> writer_;
};

}  // namespace dtu
