#pragma once
// Opening and releasing the device behind a port name, for TComm.
#include <string>

#include "serial/PortHandle.h"

namespace dtu {

// The device a port name leads to. Linux: "ttyUSB0" means /dev/ttyUSB0, a
// name with '/' is a path. Windows: "COM5" means \\.\COM5, a name with '\'
// is used as given.
std::string PortDevicePath(const std::string& name);

// Opens the device read/write, exclusive, as a serial port whose queues are
// then empty. Throws ECommsError (with the system's reason) and holds
// nothing then.
TPortHandle OpenPortDevice(const std::string& path);

// Gives the device up (also its exclusive hold).
void ReleasePortDevice(TPortHandle port);

}  // namespace dtu
