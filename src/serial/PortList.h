#pragma once
// The serial ports that exist now: from sysfs on Linux, from the registry
// on Windows.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/PortInfo.h"

namespace dtu {

// Names (such as "ttyUSB0", opened as /dev/ttyUSB0) of the ttys under `root`
// that have a device behind them, in natural order: ttyACM0, ttyS0, ttyUSB0,
// ttyUSB2, ttyUSB10. Serial-core ports whose "type" reads 0 (a legacy 8250
// slot with no UART) are left out. An unreadable root gives an empty list.
// Windows: the COM names of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (opened as
// \\.\COM5), in the same order, each once; `root` is not used.
std::vector<std::string> EnumSerialPorts(const std::string& root = "/sys/class/tty");

// The serial ports that exist now, described, in the order to show them.
using TPortLister = std::function<std::vector<TPortInfo>()>;

// What `lister` gives, or DiscoverSerialPorts() when it is empty.
std::vector<TPortInfo> ListPorts(const TPortLister& lister);

// Ports known by their names only (for listers that have nothing else); the
// path is the device the name leads to (PortDevicePath).
std::vector<TPortInfo> NamedPorts(const std::vector<std::string>& names);

// Orders texts with their digit runs compared as numbers.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace dtu
