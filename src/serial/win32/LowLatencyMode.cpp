#include "serial/LowLatencyMode.h"

namespace dtu {

// Windows gives a program no switch for it: an adapter's latency timer is a
// property of its driver, set in the device's advanced settings.
std::optional<bool> SwitchLowLatencyMode(TPortHandle, bool) { return std::nullopt; }

}  // namespace dtu
