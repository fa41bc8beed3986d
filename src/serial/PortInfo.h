#pragma once
// What the system tells about one serial device: where to open it, its
// stable name and, for USB adapters, which adapter it is.
#include <string>

namespace dtu {

// Where discovery looks. The defaults are the system's; tests and rigs give
// folders of their own.
struct TDeviceRoots {
  std::string SysClassTty = "/sys/class/tty";
  std::string Dev = "/dev";
  std::string ById = "/dev/serial/by-id";
  std::string UdevData = "/run/udev/data";  // udev's database: properties per device number
};

struct TPortInfo {
  std::string Path;    // what to open: /dev/ttyUSB0, or an entry of a watched folder; Windows: \\.\COM5
  std::string Name;    // the kernel's tty name (ttyUSB0); empty when the path leads to none (a pty); Windows: COM5
  std::string ById;    // the /dev/serial/by-id link that leads to it; empty when there is none
  std::string Target;  // where Path leads when it is a link (/dev/pts/3); empty otherwise
  std::string Driver;  // ftdi_sio, cdc_acm, serial8250...; Windows: the driver's service (usbser, FTSER2K)
  std::string Bus;     // the device's bus: usb-serial, usb, pnp, platform...; Windows: the enumerator (usb, acpi, ftdibus)
  std::string DevNumber;  // major:minor
  // USB adapters only (the USB device above the tty).
  std::string VendorId;   // four hex digits as the device reports them
  std::string ProductId;
  std::string Manufacturer;
  std::string Product;
  std::string SerialNumber;
  std::string Interface;  // bInterfaceNumber of the tty's interface
  bool ModemManagerIgnores = false;  // udev gave it ID_MM_DEVICE_IGNORE=1

  bool IsUsb() const { return !VendorId.empty() && !ProductId.empty(); }
  bool operator==(const TPortInfo&) const = default;
};

// One line for people: "FTDI FT232R USB UART (0403:6001, serial A50285BI)"
// for USB adapters, the driver and bus for others ("serial8250 (platform)"),
// "link to /dev/pts/3" for a
// link to a device the system does not describe; empty when nothing is known.
std::string PortDescription(const TPortInfo& info);

}  // namespace dtu
