#pragma once
// A wake event as poll() sees it on Linux: its eventfd.
#include "serial/WakeEvent.h"

namespace dtu {

inline int FdOf(const TWakeEvent& event) { return static_cast<int>(event.Native()); }

}  // namespace dtu
