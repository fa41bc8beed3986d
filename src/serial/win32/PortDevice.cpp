/*
 * Opens a COM port for overlapped I/O and readies it: it confirms the handle is a serial device,
 * sizes the driver's queues, discards leftover data and sets the timeouts from PortTimeouts. Any
 * failure closes the handle before throwing ECommsError.
 */
#include "serial/PortDevice.h"

#include "serial/BlockFramer.h"
#include "serial/CommError.h"
#include "serial/LineSettings.h"
#include "serial/win32/PortTimeouts.h"
#include "serial/win32/Win32.h"

namespace dtu {

namespace {

// The driver's queues: a whole receive block fits in the input queue.
constexpr DWORD kInputQueue = TBlockFramer::kBlockSize;
constexpr DWORD kOutputQueue = 1024;

}  // namespace

std::string PortDevicePath(const std::string& name) {
  // A name holding a backslash is taken as a full path; "COM12" becomes "\\.\COM12", the form
  // ports above COM9 need.
  if (name.find('\\') != std::string::npos) return name;
  return "\\\\.\\" + name;
}

TPortHandle OpenPortDevice(const std::string& path) {
  // No sharing: the port is this component's alone while open.
  HANDLE port = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // The third argument marks the failure as "in use" when the port is held elsewhere.
    throw ECommsError(std::string(kMsgOpenFailed), SystemReason(path, static_cast<int>(err), path),
                      IsBusyError(static_cast<int>(err)));
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Character devices that are not serial ports, such as a console, fail GetCommState.
  if (GetFileType(port) != FILE_TYPE_CHAR || !GetCommState(port, &dcb)) {
    CloseHandle(port);
    throw ECommsError(std::string(kMsgNotCommHandle), path + ": not a serial device");
  }
  if (!SetupComm(port, kInputQueue, kOutputQueue)) {
    const DWORD err = GetLastError();
    CloseHandle(port);
    throw ECommsError(std::string(kMsgNoCommBuffer), SystemReason("setting up the port's queues", static_cast<int>(err)));
  }
  // Drops bytes left in the queues by an earlier user of the port.
  PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  COMMTIMEOUTS timeouts = PortTimeouts();
  SetCommTimeouts(port, &timeouts);
  // The Windows handle travels as TPortHandle; ReleasePortDevice closes it.
  return reinterpret_cast<TPortHandle>(port);
}

void ReleasePortDevice(TPortHandle port) { CloseHandle(HandleOf(port)); }

}  // namespace dtu
