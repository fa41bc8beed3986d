#include "serial/CommControl.h"

#include <algorithm>
#include <exception>

namespace dtu {

namespace {

constexpr std::size_t kMaxBlock = 65535;  // WritePortData's count is 16 bits

}  // namespace

std::uint32_t ReadIntervalForBaud(std::uint32_t baud) {
  if (baud == 1200 || baud == 2400) return 200;
  if (baud == 4800) return 80;
  return 60;
}

std::uint32_t TransferReadInterval(const TLineSettings& line) {
  if (line.BaudRate == 0) return ReadIntervalForBaud(line.BaudRate);
  // In half bits, so that 1.5 stop bits stay exact.
  std::uint64_t halfBits = 2 * (1 + static_cast<std::uint64_t>(line.ByteSize) + 5);
  if (line.Parity != TParity::None) halfBits += 2;
  halfBits += line.StopBits == TStopBits::_1 ? 2 : line.StopBits == TStopBits::_1_5 ? 3 : 4;
  // 3.5 characters = 7 half characters; ms = 7 * halfBits / 2 / 2 * 1000 / baud.
  const std::uint64_t numerator = 7 * halfBits * 1000;
  const std::uint64_t denominator = 4 * std::uint64_t{line.BaudRate};
  const std::uint64_t ms = (numerator + denominator - 1) / denominator;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(2, ms));
}

TCommControl::TCommControl(TComm& cm1) : cm1_(cm1) {
  cm1_.OnReceiveData = [this](TComm* s, const char* b, std::uint16_t n) { cm1ReceiveData(s, b, n); };
  cm1_.OnReceiveError = [this](TComm* s, std::uint32_t mask) { cm1ReceiveError(s, mask); };
  cm1_.OnRequestHangup = [this](TComm* s) { cm1RequestHangup(s); };
}

TCommControl::~TCommControl() {
  cm1_.OnReceiveData = nullptr;
  cm1_.OnReceiveError = nullptr;
  cm1_.OnRequestHangup = nullptr;
}

void TCommControl::ApplyLine() {
  if (Line.Baud == 0) throw ECommsError("Invalid baud rate", "no valid baud rate");
  cm1_.SetCommName(Line.Port);
  // The module has no handshake lines: no flow control, DTR and RTS low.
  TLineSettings line = cm1_.LineSettings();
  line.Outx_CtsFlow = false;
  line.Outx_DsrFlow = false;
  line.DtrControl = TDtrControl::DtrDisable;
  line.TxContinueOnXoff = false;
  line.RtsControl = TRtsControl::RtsDisable;
  line.BaudRate = Line.Baud;
  line.ParityCheck = Line.Parity != TParity::None;
  line.Parity = Line.Parity;
  line.ByteSize = Line.DataBits;
  line.StopBits = Line.StopBits;
  cm1_.SetLineSettings(line);
  // Before the open, so that a transfer under way starts on the new port
  // with its short gap (the baud rate may have changed).
  cm1_.SetReadIntervalTimeout(transferLine_ ? TransferReadInterval(line) : ReadIntervalForBaud(line.BaudRate));
  cm1_.SetFastReplies(Line.FastReplies && !transferLine_);
}

bool TCommControl::OpenComPort() {
  lastOpenFailure_.clear();
  lastOpenBusy_ = false;
  try {
    cm1_.ClosePort(TPortClose::AtOnce);  // a reopen: what was queued for the old line is void
    if (OnOpening) OnOpening();
    ApplyLine();
    cm1_.OpenPort();
    portIsOpen_ = true;
  } catch (const ECommsError& e) {
    portIsOpen_ = false;
    lastOpenFailure_ = e.Reason().empty() ? e.what() : e.Reason();
    lastOpenBusy_ = e.Busy();
  } catch (const std::exception& e) {
    portIsOpen_ = false;
    lastOpenFailure_ = e.what();
  }
  return portIsOpen_;
}

void TCommControl::SetTransferLine(bool on) {
  if (transferLine_ == on) return;
  transferLine_ = on;
  ApplyTransferLine();
}

void TCommControl::ApplyTransferLine() {
  cm1_.SetReadIntervalTimeout(transferLine_ ? TransferReadInterval(cm1_.LineSettings())
                                            : ReadIntervalForBaud(cm1_.BaudRate()));
  cm1_.SetLowLatency(transferLine_);
  cm1_.SetLoneRepliesAtOnce(transferLine_);
  cm1_.SetFastReplies(Line.FastReplies && !transferLine_);
}

void TCommControl::CloseComPort(TPortClose how) {
  cm1_.ClosePort(how);
  portIsOpen_ = false;
}

bool TCommControl::SendText(std::string_view text) {
  if (text.empty() || !portIsOpen_) return false;
  // Before the write: the answer to it may follow at once.
  cm1_.SetLastSentText(text);
  // Longer texts go as several blocks rather than being cut at 16 bits.
  for (std::size_t at = 0; at < text.size(); at += kMaxBlock) {
    const std::size_t n = std::min(kMaxBlock, text.size() - at);
    cm1_.WritePortData(text.data() + at, static_cast<std::uint16_t>(n));
  }
  lastSentText_.assign(text);
  ++sentCount_;
  return true;
}

void TCommControl::cm1ReceiveData(TComm*, const char* Buffer, std::uint16_t BufferLength) {
  if (OnReceive) OnReceive(Buffer, BufferLength);
}

void TCommControl::cm1ReceiveError(TComm*, std::uint32_t) {
  CloseComPort(TPortClose::AtOnce);
  OpenComPort();
}

void TCommControl::cm1RequestHangup(TComm* Sender) {
  const std::string device = Sender->DevicePath();
  const std::string reason = Sender->HangupReason();
  CloseComPort(TPortClose::AtOnce);
  if (OnPortLost) OnPortLost(device, reason);
}

}  // namespace dtu
