#pragma once
// The driver's low-latency mode (Linux's ASYNC_LOW_LATENCY): USB serial
// adapters such as ftdi_sio then pass received bytes on within about 1 ms
// instead of holding them for their latency timer (16 ms by default).
// Windows has no such switch for a program (an adapter's latency timer is a
// setting of its driver): there the answer is always "no such mode".
#include <optional>

#include "serial/PortHandle.h"

namespace dtu {

// Switches the mode of the open port and returns the setting it had
// before, or nothing where the driver has no such mode (pseudo-terminals,
// many USB drivers, every Windows port) or refuses the change: then nothing
// was changed.
std::optional<bool> SwitchLowLatencyMode(TPortHandle port, bool on);

}  // namespace dtu
