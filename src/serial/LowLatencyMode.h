#pragma once
// The driver's low-latency mode (ASYNC_LOW_LATENCY): USB serial adapters such
// as ftdi_sio then pass received bytes on within about 1 ms instead of
// holding them for their latency timer (16 ms by default).
#include <optional>

namespace dtu {

// Switches the mode of the open tty `fd` and returns the setting it had
// before, or nothing where the driver has no such mode (pseudo-terminals,
// many USB drivers) or refuses the change: then nothing was changed.
std::optional<bool> SwitchLowLatencyMode(int fd, bool on);

}  // namespace dtu
