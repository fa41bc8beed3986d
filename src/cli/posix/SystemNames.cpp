/*
 * The POSIX spellings of port paths and the help texts that rest on them. Devices live under
 * /dev/, a port given with a slash is a path, and a bare name becomes the prefix plus the name.
 * Folders can be watched, so the --dir options appear in the usage and help texts.
 */
#include "cli/SystemNames.h"

namespace dtu::cli {

std::string_view DevicePrefix() { return "/dev/"; }

std::string_view PathSeparators() { return "/"; }

// Any slash makes a path: "ttyUSB0" is a name, "./pty0" and "/dev/ttyS1" are paths.
bool IsDevicePath(std::string_view port) { return port.find('/') != std::string_view::npos; }

// "ttyUSB0" becomes "/dev/ttyUSB0"; whether such a device exists is not checked here.
std::string UnlistedPortPath(std::string_view name) { return std::string(DevicePrefix()) + std::string(name); }

std::string_view PortOptionHelp() {
  return "  --port P         serial port: a device path (/dev/ttyUSB0) or a name as\n"
         "                   'dtuctl ports' lists it (ttyUSB0); repeat for several\n"
         "                   modules, which are handled at the same time\n";
}

std::string_view ReconnectOptionHelp() {
  return "  --reconnect S    when the device goes away, wait up to S seconds for it to\n"
         "                   come back (same /dev/serial/by-id name, else same USB ids\n"
         "                   and serial number, else same path), open it again and run\n"
         "                   the step under way again from its start, once per step\n";
}

std::string_view PortsTableHelp() {
  return "Lists the serial ports the window's port list would show: a table of each\n"
         "port's path, its stable /dev/serial/by-id name (\"-\" when udev made none) and\n"
         "what it is (USB adapters: maker, product, vendor:product ids, serial number).\n";
}

std::string_view OutputOptionHelp() {
  return "  -o FILE          write to FILE; with several ports FILE must hold {port},\n"
         "                   which becomes the port's name (pts_3, ttyUSB0). A regular\n"
         "                   file is replaced in one step, keeping its mode (a new one\n"
         "                   is its owner's alone: it holds the command password); a\n"
         "                   device, FIFO or /dev/stdout is written into. Nothing is\n"
         "                   written unless every query got its value\n";
}

// Empty for any input on this platform.
std::string ForeignPortName(std::string_view) { return {}; }

// Always true here, which the --dir options in the help texts below depend on.
bool WatchesFolders() { return true; }

// The usage fragment offering --dir for the port list, matching the help text after it.
std::string_view PortsDevicesUsage() { return " [--dir DIR]"; }

std::string_view PortsDevicesHelp() {
  return "  --dir DIR        the symbolic links to devices and the device nodes in\n"
         "                   DIR instead of the system's serial ports (test rigs)\n";
}

// At most one of the two choices: a folder to watch, or a list of port names or paths.
std::string_view StationDevicesUsage() { return "[--dir DIR | --ports P,P...]"; }

std::string_view StationDevicesHelp() {
  return "  --dir DIR        watch the links and device nodes that appear in DIR\n"
         "                   instead of the system's serial devices; DIR removed,\n"
         "                   moved or replaced stops the station (exit 1)\n"
         "  --ports P,P...   watch only these of the system's serial devices, by\n"
         "                   their names as 'dtuctl ports' lists them (ttyUSB0)\n"
         "                   or their paths\n";
}

// One sentence for the station's help on running several stations side by side.
std::string_view StationsSideBySideHelp() {
  return "One station per folder (and one on the system's serial devices): a second\n"
         "one exits at start, naming the first.\n";
}

}  // namespace dtu::cli
