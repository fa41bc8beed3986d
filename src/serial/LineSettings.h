#pragma once
// The component's line settings mapped onto a Linux tty (termios2).
#include "serial/CommTypes.h"

namespace dtu {

// Writes raw mode, speed, frame, flow control and the DTR/RTS lines. Returns 0
// or the errno of the settings write. Failures to drive DTR/RTS are ignored:
// pseudo-terminals and some adapters have no modem lines.
//
// Mapping notes: parity and framing errors are always checked and marked
// (INPCK, PARMRK) so that the receive thread can report them; the marks never
// reach the data. CTS flow or RTS handshake give CRTSCTS. Linux has no DSR
// flow, DTR handshake, DSR sensitivity, RTS toggle, XON/XOFF limits or
// transmit-while-XOFF switch, so those properties change nothing here.
// 1.5 stop bits are sent as CSTOPB, which the UART makes 1.5 at 5 data bits.
int WriteLineSettings(int fd, const TLineSettings& settings);

// True when fd is a terminal whose settings can be read.
bool IsTerminalDevice(int fd);

// Discard what the driver holds for reading, for writing, or both.
void FlushInput(int fd);
void FlushOutput(int fd);
void FlushBoth(int fd);

// TIOCEXCL / TIOCNXCL: refuse further opens of the device (except by root).
void SetExclusive(int fd, bool exclusive);

}  // namespace dtu
