#pragma once
// The line settings as a termios2 record. Kept apart from LineSettings.h
// because the kernel's termios2 header clashes with <termios.h>.
#include <asm/termbits.h>

#include "serial/CommTypes.h"

namespace dtu {

// `current` is the device's record as read; members not set here keep its
// values (HUPCL and the control characters other than VMIN, VTIME, VSTART,
// VSTOP).
//
// Parity and framing errors are always checked and marked (INPCK, PARMRK)
// so that the receive thread can report them; the marks never reach the
// data. CTS flow or RTS handshake give CRTSCTS. Linux has no DSR flow, DTR
// handshake, DSR sensitivity, RTS toggle, XON/XOFF limits or transmit-while-
// XOFF switch, so those properties change nothing here. 1.5 stop bits are
// CSTOPB, which the UART makes 1.5 at 5 data bits. Standard rates use their
// speed codes, any other rate BOTHER with the exact value.
termios2 MapLineSettings(const TLineSettings& settings, const termios2& current);

// Whether the settings hand RTS to the driver (CRTSCTS).
bool UsesHardwareFlow(const TLineSettings& settings);

}  // namespace dtu
