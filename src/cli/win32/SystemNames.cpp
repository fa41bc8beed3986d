/*
 * Gives the Windows answers to the questions about names and help texts that differ by platform.
 * Ports are COM names, which the serial layer opens in the device namespace. The drive colon
 * counts among the path separators. Stations watch COM ports and never folders, so the texts about
 * watching device folders are empty.
 */
#include "cli/SystemNames.h"

namespace dtu::cli {

// \\.\COM10: the device namespace, which the ports above COM9 need.
std::string_view DevicePrefix() { return "\\\\.\\"; }

// The colon is listed beside both slashes, as in C:name, where it ends the drive part.
std::string_view PathSeparators() { return "/\\:"; }

// Any slash makes it a path such as \\.\COM10; a bare COM5 has none.
bool IsDevicePath(std::string_view port) { return port.find_first_of("/\\") != std::string_view::npos; }

// COM5: the serial layer opens it in the device namespace.
std::string UnlistedPortPath(std::string_view name) { return std::string(name); }

// Each description starts after 19 characters, and the lines that continue it are indented to
// match.
std::string_view PortOptionHelp() {
  return "  --port P         serial port: a name as 'dtuctl ports' lists it (COM5);\n"
         "                   repeat for several modules, which are handled at the\n"
         "                   same time\n";
}

std::string_view ReconnectOptionHelp() {
  return "  --reconnect S    when the device goes away, wait up to S seconds for it to\n"
         "                   come back (same USB ids and serial number, else same\n"
         "                   port name), open it again and run the step under way\n"
         "                   again from its start, once per step\n";
}

std::string_view PortsTableHelp() {
  return "Lists the serial ports the window's port list would show: a table of each\n"
         "port's path (\\\\.\\COM5, which --port takes as COM5), its stable name\n"
         "(\"-\": Windows gives none) and what it is (USB adapters: maker, product,\n"
         "vendor:product ids, serial number).\n";
}

std::string_view OutputOptionHelp() {
  return "  -o FILE          write to FILE; with several ports FILE must hold {port},\n"
         "                   which becomes the port's name (COM5). A regular file is\n"
         "                   replaced in one step (a new one is its owner's alone: it\n"
         "                   holds the command password); a device or pipe is\n"
         "                   written into. Nothing is written unless every query got\n"
         "                   its value\n";
}

// /dev/ttyUSB0 typed out of a Linux guide: Windows has no such path.
std::string ForeignPortName(std::string_view typed) {
  // Only a leading '/' is taken as a Linux device path; for any other name the empty result means
  // there is nothing to say.
  if (!typed.starts_with('/')) return {};
  return std::string(typed) +
         " is not a Windows port name; Windows names ports COM1, COM2, ... (see dtuctl ports)";
}

// A station here watches COM ports and no folders, which is why the two device texts that follow
// are empty.
bool WatchesFolders() { return false; }

std::string_view PortsDevicesUsage() { return ""; }

std::string_view PortsDevicesHelp() { return ""; }

// A comma-separated list of COM names limits which ports the station takes.
std::string_view StationDevicesUsage() { return "[--ports COM5,COM6,...]"; }

std::string_view StationDevicesHelp() {
  return "  --ports COM5,COM6,...  watch only these COM ports; without it the\n"
         "                   station watches every COM port, as 'dtuctl ports'\n"
         "                   lists them, and takes each that appears\n";
}

// With no folder given, every station takes the same lock file, so a second one is refused and the
// refusal names the first one's process.
std::string_view StationsSideBySideHelp() {
  return "One station on the system's COM ports: a second one exits at start,\n"
         "naming the first.\n";
}

}  // namespace dtu::cli
