#pragma once
// Connection control: opens and closes the component with typed line
// options, reopens it after a line error, keeps PortIsOpen and LastSentText,
// and is the one path by which text goes to the module. It reports and
// logs nothing itself. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "serial/Comm.h"

namespace dtu {

// The serial line a port is opened with.
struct TLineOptions {
  std::string Port;           // a name under /dev (Windows: a COM name), or a device path
  std::uint32_t Baud = 9600;  // 0: no valid rate; opening fails
  TParity Parity = TParity::None;
  TByteSize DataBits = TByteSize::_8;
  TStopBits StopBits = TStopBits::_1;
  // Replies end at a complete answer rather than only after the read interval.
  bool FastReplies = true;
};

class TCommControl {
 public:
  // Assigns cm1's receive, line-error and hang-up handlers.
  explicit TCommControl(TComm& cm1);
  ~TCommControl();
  TCommControl(const TCommControl&) = delete;
  TCommControl& operator=(const TCommControl&) = delete;

  // Read by every open, also the silent reopen after a line error.
  TLineOptions Line;
  // Before each open, also the silent reopen.
  std::function<void()> OnOpening;
  // The receive dispatcher: every block as the component delivered it.
  std::function<void(const char* Buffer, std::uint16_t BufferLength)> OnReceive;
  // The device went away and the port was closed: its path and the system's reason.
  std::function<void(const std::string& device, const std::string& reason)> OnPortLost;

  bool PortIsOpen() const { return portIsOpen_; }
  // The last text SendText wrote, exactly as written.
  const std::string& LastSentText() const { return lastSentText_; }
  // Texts written so far.
  std::uint64_t SentCount() const { return sentCount_; }
  // Why the last OpenComPort failed, in the system's words; it may run over
  // several lines.
  const std::string& LastOpenFailure() const { return lastOpenFailure_; }
  // The last OpenComPort failed because another program holds the port.
  bool LastOpenBusy() const { return lastOpenBusy_; }
  // The device the port name leads to: /dev/<name> (Windows: \\.\<name>),
  // or the typed path.
  std::string DevicePath() const { return cm1_.DevicePath(); }

  // (Re)opens with Line; returns the new PortIsOpen. An open port is closed
  // at once first.
  bool OpenComPort();
  // The user's close lets queued output reach the line (TComm::ClosePort).
  void CloseComPort(TPortClose how = TPortClose::Drain);
  // Writes the text and remembers it. False, with nothing written, while
  // the port is closed or for an empty text.
  bool SendText(std::string_view text);

  // While a firmware transfer runs, replies are cut after a short gap
  // (TransferReadInterval), a lone ACK or NAK is handed over at once, the
  // driver's low-latency mode is asked for and fast replies are off (the
  // transfer has its own rules); switched off, the read interval for the
  // baud rate and the line's fast replies are back. Kept over a reopen:
  // a line error in mid-transfer does not slow the rest of it.
  void SetTransferLine(bool on);
  bool TransferLine() const { return transferLine_; }

  // cm1's handlers.
  void cm1ReceiveData(TComm* Sender, const char* Buffer, std::uint16_t BufferLength);
  void cm1ReceiveError(TComm* Sender, std::uint32_t EventMask);
  void cm1RequestHangup(TComm* Sender);

 private:
  void ApplyLine();
  void ApplyTransferLine();

  TComm& cm1_;
  bool portIsOpen_ = false;
  bool transferLine_ = false;
  std::string lastSentText_;
  std::uint64_t sentCount_ = 0;
  std::string lastOpenFailure_;
  bool lastOpenBusy_ = false;
};

// The read interval that cuts replies at a given baud rate.
std::uint32_t ReadIntervalForBaud(std::uint32_t baud);

// The gap that ends a reply during a firmware transfer: 3.5 character times
// (start, data, parity and stop bits) at the line's baud rate, rounded up to
// whole milliseconds, and never below 2 ms.
std::uint32_t TransferReadInterval(const TLineSettings& line);

}  // namespace dtu
