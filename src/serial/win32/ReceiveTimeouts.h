#pragma once
// The driver time-outs the receive thread reads with.
#include "serial/win32/Win32.h"

namespace dtu {

// A read returns at once with what the driver holds; with nothing there it
// waits for the first byte and returns with it, or after
// kReceiveWaitMs with nothing (the receive thread then reads again).
inline constexpr DWORD kReceiveWaitMs = 60000;

inline COMMTIMEOUTS ReceiveTimeouts() {
  COMMTIMEOUTS t{};
  t.ReadIntervalTimeout = MAXDWORD;
  t.ReadTotalTimeoutMultiplier = MAXDWORD;
  t.ReadTotalTimeoutConstant = kReceiveWaitMs;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = 0;
  return t;
}

}  // namespace dtu
