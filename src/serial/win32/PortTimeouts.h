#pragma once
// The driver time-outs the port is read and written with.
#include "serial/win32/Win32.h"

namespace dtu {

// None at all: a read waits until it has every byte it asked for, a write
// until the driver took every byte. The receive thread asks for one byte
// while the driver holds none and for exactly what it holds otherwise, so
// each read ends as soon as input is there; the component's time-outs are
// the receive thread's framing and the transmit thread's own limit.
inline COMMTIMEOUTS PortTimeouts() { return COMMTIMEOUTS{}; }

}  // namespace dtu
