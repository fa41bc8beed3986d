#pragma once
// The window's side of the serial link: opens and closes the component with
// the toolbar's selections, keeps PortIsOpen and LastSentText, and is the one
// path by which text goes to the module. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "serial/Comm.h"
#include "support/DialogLogSink.h"
#include "support/MainThread.h"

namespace dtu {

// The toolbar's selections as opening reads them.
struct TOpenSelections {
  std::string PortName;    // text of cbbOpenCom
  std::string BaudText;    // text of cbbOpenBaud
  int ParityIndex = 0;     // cbbOpenP: 0 NONE, 1 ODD, 2 EVEN; -1 no selection
  int DataBitsIndex = -1;  // cbbOpenD: 0 "7", 1 "8"; -1 no selection
  int StopBitsIndex = -1;  // cbbOpenS: 0 "1", 1 "2"; -1 no selection
  // Not a tool bar list but opened with them: replies end at a complete
  // answer (fast replies) rather than only after the read interval.
  bool FastReplies = true;
};

class TCommControl {
 public:
  // Assigns cm1's receive, line-error and hang-up handlers.
  TCommControl(TComm& cm1, IDialogLog& log);
  ~TCommControl();
  TCommControl(const TCommControl&) = delete;
  TCommControl& operator=(const TCommControl&) = delete;

  // Kept current by the window; read by every open, also the silent reopen
  // after a line error.
  TOpenSelections Toolbar;
  // The sequencer's reply timer (tmrRcv): opening sets it to 5000 ms, stopped.
  ITimer* ReplyTimer = nullptr;
  // The receive dispatcher: every block as the component delivered it.
  std::function<void(const char* Buffer, std::uint16_t BufferLength)> OnReceive;
  // The device went away and the port was closed: the button shows closed.
  std::function<void()> OnPortLost;

  bool PortIsOpen() const { return portIsOpen_; }
  // The last text SendText wrote, exactly as written.
  const std::string& LastSentText() const { return lastSentText_; }
  // Texts written so far.
  std::uint64_t SentCount() const { return sentCount_; }
  // Why the last OpenComPort failed, in the system's words; it may run over
  // several lines.
  const std::string& LastOpenFailure() const { return lastOpenFailure_; }
  // The device the port name leads to: /dev/<name>, or the typed path.
  std::string DevicePath() const { return cm1_.DevicePath(); }

  // (Re)opens with the toolbar's selections; returns the new PortIsOpen.
  // An open port is closed at once first. Logs nothing: the caller reports.
  bool OpenComPort();
  // The user's close lets queued output reach the line (TComm::ClosePort).
  void CloseComPort(TPortClose how = TPortClose::Drain);
  // Writes the text if the port is open and logs it as sent; otherwise logs
  // "info_ComNoOpen". An empty text does nothing.
  void SendText(std::string_view text);

  // While a firmware transfer runs, replies are cut after a short gap
  // (TransferReadInterval), a lone ACK or NAK is handed over at once, the
  // driver's low-latency mode is asked for and fast replies are off (the
  // transfer has its own rules); switched off, the read interval for the
  // baud rate and the tool bar's fast replies are back. Kept over a reopen:
  // a line error in mid-transfer does not slow the rest of it.
  void SetTransferLine(bool on);
  bool TransferLine() const { return transferLine_; }

  // The open/close button's two actions with their dialog lines. A failed
  // open logs "info_ComOpenNo" and then the system's reason in red, a line
  // for each of its lines.
  bool OpenComPortAndReport();
  void CloseComPortAndReport();

  // cm1's handlers.
  void cm1ReceiveData(TComm* Sender, const char* Buffer, std::uint16_t BufferLength);
  void cm1ReceiveError(TComm* Sender, std::uint32_t EventMask);
  void cm1RequestHangup(TComm* Sender);

 private:
  void ApplySelections();
  void ApplyTransferLine();

  TComm& cm1_;
  IDialogLog& log_;
  bool portIsOpen_ = false;
  bool transferLine_ = false;
  std::string lastSentText_;
  std::uint64_t sentCount_ = 0;
  std::string lastOpenFailure_;
};

// The read interval that cuts replies at a given baud rate.
std::uint32_t ReadIntervalForBaud(std::uint32_t baud);

// The gap that ends a reply during a firmware transfer: 3.5 character times
// (start, data, parity and stop bits) at the line's baud rate, rounded up to
// whole milliseconds, and never below 2 ms.
std::uint32_t TransferReadInterval(const TLineSettings& line);

}  // namespace dtu
