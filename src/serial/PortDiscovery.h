#pragma once
// Serial devices with their descriptions, read from sysfs and /dev alone:
// no udev daemon is needed (containers and minimal systems have none), and a
// fixture tree of folders stands in for both in the tests. When udev runs,
// its /dev/serial/by-id links and its database add the stable names and
// the ModemManager mark.
//
// On Windows the ports are the values of the registry key
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM (COM names), described where SetupAPI
// knows them (friendly name, maker, service, USB vendor and product ids and
// serial number); TDeviceRoots is not used there, and a Path is \\.\COMn.
#include <string>
#include <vector>

#include "serial/PortInfo.h"

namespace dtu {

// The serial devices that exist now, in the natural order of their tty
// names: those EnumSerialPorts lists that also have a node in roots.Dev
// (a device going away loses its node first).
std::vector<TPortInfo> DiscoverSerialPorts(const TDeviceRoots& roots = {});

// What the system tells about the tty named `name` (ttyUSB0); Path is
// roots.Dev + "/" + name. Fields the system does not give stay empty.
TPortInfo DescribeTty(const std::string& name, const TDeviceRoots& roots = {});

// What `path` (a device node, a by-id link, any link to a device) leads to:
// the tty's description when it ends at a tty of roots.Dev, else Path and
// Target only. Path is kept as given.
TPortInfo DescribePath(const std::string& path, const TDeviceRoots& roots = {});

// Every symbolic link to a character device and every character device node
// directly in `folder`, described, in natural order of their names. Dangling
// links are left out. Windows has no such folders: the list is empty there.
std::vector<TPortInfo> ListFolderDevices(const std::string& folder, const TDeviceRoots& roots = {});

}  // namespace dtu
