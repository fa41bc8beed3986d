#pragma once
// What the POSIX open asks of a tty beyond its line settings.
namespace dtu {

// True when fd is a terminal whose settings can be read.
bool IsTerminalDevice(int fd);

// TIOCEXCL / TIOCNXCL: refuse further opens of the device (except by root).
void SetExclusive(int fd, bool exclusive);

}  // namespace dtu
