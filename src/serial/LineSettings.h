#pragma once
// The component's line settings applied to an open port: termios2 on Linux
// (see posix/TermiosMapping.h), a DCB on Windows.
#include "serial/CommTypes.h"
#include "serial/PortHandle.h"

namespace dtu {

// Linux: writes raw mode, speed, frame and flow control and drives DTR and
// RTS; failures to drive DTR/RTS are ignored: pseudo-terminals and some
// adapters have no modem lines. Windows: SetCommState with every DCB field
// the settings name (DTR and RTS by fDtrControl and fRtsControl), the
// driver's error character and null stripping included, fAbortOnError off.
// Returns 0 or the system's error code of the settings write.
int WriteLineSettings(TPortHandle port, const TLineSettings& settings);

// Discard what the driver holds for reading, for writing, or both; on
// Windows pending reads or writes are aborted too (PurgeComm).
void FlushInput(TPortHandle port);
void FlushOutput(TPortHandle port);
void FlushBoth(TPortHandle port);

}  // namespace dtu
