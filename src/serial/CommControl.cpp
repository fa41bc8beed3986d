#include "serial/CommControl.h"

#include <algorithm>
#include <exception>

#include "lang/LangTable.h"

namespace dtu {

namespace {

// A baud rate written as decimal digits, 1 to 2^32-1; false otherwise.
bool ParseBaud(std::string_view text, std::uint32_t& baud) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value == 0 || value > 0xFFFFFFFFu) return false;
  baud = static_cast<std::uint32_t>(value);
  return true;
}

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

TCommControl::TCommControl(TComm& cm1, IDialogLog& log) : cm1_(cm1), log_(log) {
  cm1_.OnReceiveData = [this](TComm* s, const char* b, std::uint16_t n) { cm1ReceiveData(s, b, n); };
  cm1_.OnReceiveError = [this](TComm* s, std::uint32_t mask) { cm1ReceiveError(s, mask); };
  cm1_.OnRequestHangup = [this](TComm* s) { cm1RequestHangup(s); };
}

TCommControl::~TCommControl() {
  cm1_.OnReceiveData = nullptr;
  cm1_.OnReceiveError = nullptr;
  cm1_.OnRequestHangup = nullptr;
}

void TCommControl::ApplySelections() {
  cm1_.SetOutx_CtsFlow(false);
  cm1_.SetOutx_DsrFlow(false);
  cm1_.SetDtrControl(TDtrControl::DtrDisable);
  cm1_.SetTxContinueOnXoff(false);
  cm1_.SetRtsControl(TRtsControl::RtsDisable);

  cm1_.SetCommName(Toolbar.PortName);

  std::uint32_t baud = 0;
  if (!ParseBaud(Toolbar.BaudText, baud)) {
    throw ECommsError("Invalid baud rate", "baud rate \"" + Toolbar.BaudText + "\" is not a positive whole number");
  }
  cm1_.SetBaudRate(baud);

  switch (Toolbar.ParityIndex) {
    case 0: cm1_.SetParityCheck(false); cm1_.SetParity(TParity::None); break;
    case 1: cm1_.SetParityCheck(true); cm1_.SetParity(TParity::Odd); break;
    case 2: cm1_.SetParityCheck(true); cm1_.SetParity(TParity::Even); break;
    default: break;
  }
  switch (Toolbar.DataBitsIndex) {
    case 0: cm1_.SetByteSize(TByteSize::_7); break;
    case 1: cm1_.SetByteSize(TByteSize::_8); break;
    default: break;
  }
  switch (Toolbar.StopBitsIndex) {
    case 0: cm1_.SetStopBits(TStopBits::_1); break;
    case 1: cm1_.SetStopBits(TStopBits::_2); break;
    default: break;
  }

  cm1_.SetReadIntervalTimeout(ReadIntervalForBaud(baud));
  // Before the open, so that a transfer under way starts on the new port
  // with its short gap (the baud rate may have changed).
  if (transferLine_) cm1_.SetReadIntervalTimeout(TransferReadInterval(cm1_.LineSettings()));
  cm1_.SetRtsControl(TRtsControl::RtsDisable);
  cm1_.SetFastReplies(Toolbar.FastReplies && !transferLine_);
  if (ReplyTimer != nullptr) {
    ReplyTimer->SetInterval(5000);
    ReplyTimer->Stop();
  }
}

bool TCommControl::OpenComPort() {
  lastOpenFailure_.clear();
  try {
    cm1_.ClosePort(TPortClose::AtOnce);  // a reopen: what was queued for the old line is void
    ApplySelections();
    cm1_.OpenPort();
    portIsOpen_ = true;
  } catch (const ECommsError& e) {
    portIsOpen_ = false;
    lastOpenFailure_ = e.Reason().empty() ? e.what() : e.Reason();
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
  cm1_.SetFastReplies(Toolbar.FastReplies && !transferLine_);
}

void TCommControl::CloseComPort(TPortClose how) {
  cm1_.ClosePort(how);
  portIsOpen_ = false;
}

void TCommControl::SendText(std::string_view text) {
  if (text.empty()) return;
  if (!portIsOpen_) {
    log_.LogError(LangText("info_ComNoOpen"));
    return;
  }
  // Before the write: the answer to it may follow at once.
  cm1_.SetLastSentText(text);
  // Longer texts go as several blocks rather than being cut at 16 bits.
  for (std::size_t at = 0; at < text.size(); at += kMaxBlock) {
    const std::size_t n = std::min(kMaxBlock, text.size() - at);
    cm1_.WritePortData(text.data() + at, static_cast<std::uint16_t>(n));
  }
  log_.LogSent(text);
  lastSentText_.assign(text);
  ++sentCount_;
}

bool TCommControl::OpenComPortAndReport() {
  if (OpenComPort()) {
    log_.LogInfo(LangText("info_ComOpenYes"));
    return true;
  }
  log_.LogError(LangText("info_ComOpenNo"));
  // A reason may run over several lines (who holds the port, what to do).
  std::string_view rest = lastOpenFailure_;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    log_.LogError(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

void TCommControl::CloseComPortAndReport() {
  CloseComPort();
  log_.LogInfo(LangText("info_ComCloseYes"));
}

void TCommControl::cm1ReceiveData(TComm*, const char* Buffer, std::uint16_t BufferLength) {
  if (OnReceive) OnReceive(Buffer, BufferLength);
}

void TCommControl::cm1ReceiveError(TComm*, std::uint32_t) {
  CloseComPort(TPortClose::AtOnce);
  OpenComPort();
}

void TCommControl::cm1RequestHangup(TComm* Sender) {
  const std::string port = Sender->DevicePath();
  const std::string reason = Sender->HangupReason();
  CloseComPort(TPortClose::AtOnce);
  log_.LogError(LangText("info_ComNoOpen"));
  log_.LogError(port + ": connection lost (" + reason + ")");
  if (OnPortLost) OnPortLost();
}

}  // namespace dtu
