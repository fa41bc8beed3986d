/*
 * Translates TLineSettings into a Windows DCB and applies it with SetCommState; the flush helpers
 * wrap PurgeComm with the abort and clear flags for either or both directions.
 */
#include "serial/LineSettings.h"

#include "serial/win32/Win32.h"

namespace dtu {

namespace {

DWORD DtrControl(TDtrControl c) {
  switch (c) {
    case TDtrControl::DtrEnable: return DTR_CONTROL_ENABLE;
    case TDtrControl::DtrDisable: return DTR_CONTROL_DISABLE;
    case TDtrControl::DtrHandshake: return DTR_CONTROL_HANDSHAKE;
  }
  // Reached only for a value outside the enum, which then falls back to DTR on.
  return DTR_CONTROL_ENABLE;
}

DWORD RtsControl(TRtsControl c) {
  switch (c) {
    case TRtsControl::RtsEnable: return RTS_CONTROL_ENABLE;
    case TRtsControl::RtsDisable: return RTS_CONTROL_DISABLE;
    case TRtsControl::RtsHandshake: return RTS_CONTROL_HANDSHAKE;
    // The toggle mode raises RTS only while bytes are waiting to be sent.
    case TRtsControl::RtsTransmissionAvailable: return RTS_CONTROL_TOGGLE;
  }
  return RTS_CONTROL_ENABLE;
}

BYTE Parity(TParity p) {
  switch (p) {
    case TParity::None: return NOPARITY;
    case TParity::Odd: return ODDPARITY;
    case TParity::Even: return EVENPARITY;
    case TParity::Mark: return MARKPARITY;
    case TParity::Space: return SPACEPARITY;
  }
  return NOPARITY;
}

BYTE StopBits(TStopBits s) {
  switch (s) {
    case TStopBits::_1: return ONESTOPBIT;
    case TStopBits::_1_5: return ONE5STOPBITS;
    case TStopBits::_2: return TWOSTOPBITS;
  }
  return ONESTOPBIT;
}

BYTE DataBits(TByteSize size) {
  switch (size) {
    case TByteSize::_5: return 5;
    case TByteSize::_6: return 6;
    case TByteSize::_7: return 7;
    // Eight bits, and any value outside the enum, give 8.
    case TByteSize::_8: break;
  }
  return 8;
}

void Purge(TPortHandle port, DWORD flags) { PurgeComm(HandleOf(port), flags); }

}  // namespace

int WriteLineSettings(TPortHandle port, const TLineSettings& s) {
  HANDLE h = HandleOf(port);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Starting from the driver's current DCB keeps the fields not assigned below; a failure returns
  // the Windows error code without changing anything.
  if (!GetCommState(h, &dcb)) return static_cast<int>(GetLastError());
  // Any rate is a plain number here, 14400, 28800 and 33600 too.
  dcb.BaudRate = s.BaudRate;
  // The flags word is rebuilt from zero; the end-of-file and event
  // characters keep what the driver had.
  dcb.fBinary = 1;
  dcb.fParity = s.ParityCheck ? 1 : 0;
  dcb.fOutxCtsFlow = s.Outx_CtsFlow ? 1 : 0;
  dcb.fOutxDsrFlow = s.Outx_DsrFlow ? 1 : 0;
  dcb.fDtrControl = DtrControl(s.DtrControl);
  dcb.fDsrSensitivity = s.DsrSensitivity ? 1 : 0;
  dcb.fTXContinueOnXoff = s.TxContinueOnXoff ? 1 : 0;
  dcb.fOutX = s.Outx_XonXoffFlow ? 1 : 0;
  dcb.fInX = s.Inx_XonXoffFlow ? 1 : 0;
  // With fErrorChar, bytes received with a parity error are replaced by ErrorChar (ReplacedChar);
  // the replacement needs fParity as well.
  dcb.fErrorChar = s.ReplaceWhenParityError ? 1 : 0;
  dcb.fNull = s.IgnoreNullChar ? 1 : 0;
  dcb.fRtsControl = RtsControl(s.RtsControl);
  // Reading goes on after a line error: the receive thread reports it.
  dcb.fAbortOnError = 0;
  // XonLim and XoffLim are byte counts in the input queue that decide when XON and XOFF are sent.
  dcb.XonLim = s.XonLimit;
  dcb.XoffLim = s.XoffLimit;
  dcb.ByteSize = DataBits(s.ByteSize);
  dcb.Parity = Parity(s.Parity);
  dcb.StopBits = StopBits(s.StopBits);
  dcb.XonChar = s.XonChar;
  dcb.XoffChar = s.XoffChar;
  dcb.ErrorChar = s.ReplacedChar;
  // Returns 0 on success, otherwise GetLastError as an int.
  return SetCommState(h, &dcb) ? 0 : static_cast<int>(GetLastError());
}

// The abort flags end pending overlapped reads or writes, and the clear flags empty the driver's
// queue.
void FlushInput(TPortHandle port) { Purge(port, PURGE_RXABORT | PURGE_RXCLEAR); }
void FlushOutput(TPortHandle port) { Purge(port, PURGE_TXABORT | PURGE_TXCLEAR); }
void FlushBoth(TPortHandle port) { Purge(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR); }

}  // namespace dtu
