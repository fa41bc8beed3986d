#pragma once
// The component's line settings mapped onto a Linux tty (termios2).
#include "serial/CommTypes.h"

namespace dtu {

// Writes raw mode, speed, frame and flow control (see TermiosMapping.h) and
// drives DTR and RTS. Returns 0 or the errno of the settings write. Failures
// to drive DTR/RTS are ignored: pseudo-terminals and some adapters have no
// modem lines.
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
