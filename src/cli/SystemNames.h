#pragma once
// How the system names serial ports and files, where dtuctl's port names and
// its help depend on it: /dev/ttyUSB0 on Linux, COM5 on Windows.
#include <string>
#include <string_view>

namespace dtu::cli {

// The folder prefix of a port's path ("/dev/"): a typed "/dev/ttyUSB0" is
// the listed ttyUSB0, and a file name made from a port leaves it out.
std::string_view DevicePrefix();
// The characters that separate the folders of a path.
std::string_view PathSeparators();
// Whether a typed port is a path rather than a name as 'dtuctl ports' lists it.
bool IsDevicePath(std::string_view port);
// What opens a port by a bare name that is not listed ("/dev/NAME").
std::string UnlistedPortPath(std::string_view name);

// Why a typed port is no port name of this system (/dev/ttyUSB0 on
// Windows); empty when it may be one.
std::string ForeignPortName(std::string_view typed);

// Whether the system has folders of device links to watch (--dir).
bool WatchesFolders();

// Help lines that name ports: --port, --reconnect, the ports command's
// table and query's -o FILE.
std::string_view PortOptionHelp();
std::string_view ReconnectOptionHelp();
std::string_view PortsTableHelp();
std::string_view OutputOptionHelp();
// The devices the ports command and the station watch: their usage words
// and their help lines.
std::string_view PortsDevicesUsage();
std::string_view PortsDevicesHelp();
std::string_view StationDevicesUsage();
std::string_view StationDevicesHelp();
// Which stations may run side by side, for the station's help.
std::string_view StationsSideBySideHelp();

}  // namespace dtu::cli
