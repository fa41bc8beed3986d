#pragma once
// A fixture of the folders that port discovery reads: sysfs with its tty
// class, device folders, driver and bus links and USB attribute files; /dev
// with device nodes and udev's /dev/serial/by-id links; udev's database.
// Built the way the kernel and udev lay them out, with relative links.
#include <filesystem>
#include <ostream>
#include <string>

#include "common/TempDir.h"
#include "serial/PortInfo.h"

namespace dtu {

// Failures show the fields, not the bytes.
inline void PrintTo(const TPortInfo& p, std::ostream* out) {
  *out << "{Path=" << p.Path << " Name=" << p.Name << " ById=" << p.ById << " Target=" << p.Target
       << " Driver=" << p.Driver << " Bus=" << p.Bus << " Dev=" << p.DevNumber << " Usb=" << p.VendorId << ":"
       << p.ProductId << " '" << p.Manufacturer << "' '" << p.Product << "' '" << p.SerialNumber
       << "' If=" << p.Interface << " MmIgnores=" << p.ModemManagerIgnores << "}";
}

}  // namespace dtu

namespace dtu::test {

class DeviceTree {
 public:
  struct Usb {
    std::string vendor = "0403", product = "6001";
    std::string manufacturer = "FTDI", productName = "FT232R USB UART", serial = "A50285BI";
    std::string interface = "00";
    std::string driver = "ftdi_sio";
    bool acm = false;  // a CDC ACM interface: the tty hangs off the interface itself
  };

  DeviceTree() {
    for (const char* folder : {"sys/class/tty", "sys/bus", "dev", "run/udev/data"})
      std::filesystem::create_directories(Root() / folder);
  }

  std::filesystem::path Root() const { return std::filesystem::path(dir_.Path()); }
  std::string Dev() const { return (Root() / "dev").string(); }
  std::string ById() const { return (Root() / "dev/serial/by-id").string(); }

  TDeviceRoots Roots() const {
    TDeviceRoots roots;
    roots.SysClassTty = (Root() / "sys/class/tty").string();
    roots.Dev = Dev();
    roots.ById = ById();
    roots.UdevData = (Root() / "run/udev/data").string();
    return roots;
  }

  // A USB adapter on its own port of the hub: its USB device folder with the
  // ids and strings, one interface, and the tty `name`.
  void AddUsbTty(const std::string& name, const Usb& usb, const std::string& devNumber) {
    const std::string port = "1-" + std::to_string(++usbPorts_);
    const std::filesystem::path device = Root() / "sys/devices/pci0000:00/0000:00:14.0/usb1" / port;
    const std::filesystem::path interface = device / (port + ":1." + std::to_string(std::stoi(usb.interface, nullptr, 16)));
    std::filesystem::create_directories(interface);
    Write(device / "idVendor", usb.vendor);
    Write(device / "idProduct", usb.product);
    if (!usb.manufacturer.empty()) Write(device / "manufacturer", usb.manufacturer);
    if (!usb.productName.empty()) Write(device / "product", usb.productName);
    if (!usb.serial.empty()) Write(device / "serial", usb.serial);
    Write(interface / "bInterfaceNumber", usb.interface);
    // usb-serial drivers make a port device of their own under the interface.
    const std::filesystem::path portDevice = usb.acm ? interface : interface / name;
    std::filesystem::create_directories(portDevice);
    LinkDriver(portDevice, usb.acm ? "usb" : "usb-serial", usb.driver);
    AddTtyUnder(portDevice, name, devNumber);
  }

  // A UART of the serial core behind a pnp controller, with the port and
  // controller devices newer kernels put in between. Type "0": no UART.
  void AddPlatformTty(const std::string& name, const std::string& devNumber, const std::string& type = "4") {
    const std::filesystem::path controller = Root() / "sys/devices/pnp0" / ("00:0" + std::to_string(++pnpSlots_));
    const std::filesystem::path ctrl = controller / (controller.filename().string() + ":0");
    const std::filesystem::path port = ctrl / (ctrl.filename().string() + ".0");
    std::filesystem::create_directories(port);
    LinkDriver(controller, "pnp", "serial");
    LinkDriver(ctrl, "serial-base", "ctrl");
    LinkDriver(port, "serial-base", "port");
    AddTtyUnder(port, name, devNumber);
    Write(Root() / "sys/class/tty" / name / "type", type);
  }

  // A tty without hardware (a virtual console).
  void AddVirtualTty(const std::string& name) {
    std::filesystem::create_directories(Root() / "sys/devices/virtual/tty" / name);
    std::filesystem::create_directory_symlink(std::filesystem::path("../../devices/virtual/tty") / name,
                                              Root() / "sys/class/tty" / name);
  }

  void RemoveTty(const std::string& name) { std::filesystem::remove(Root() / "sys/class/tty" / name); }

  // The device node: an empty file, or a link to `target` (a real terminal).
  void AddNode(const std::string& name, const std::string& target = {}) {
    if (target.empty()) Write(Root() / "dev" / name, "");
    else std::filesystem::create_symlink(target, Root() / "dev" / name);
  }
  void RemoveNode(const std::string& name) { std::filesystem::remove(Root() / "dev" / name); }

  // udev's stable name for the tty.
  void AddById(const std::string& link, const std::string& tty) {
    std::filesystem::create_directories(ById());
    std::filesystem::create_symlink(std::filesystem::path("../..") / tty, std::filesystem::path(ById()) / link);
  }

  // udev's database marks the device for ModemManager to leave alone.
  void MarkIgnoredByModemManager(const std::string& devNumber) {
    Write(Root() / "run/udev/data" / ("c" + devNumber), "I:123\nE:ID_MM_DEVICE_IGNORE=1\nE:ID_BUS=usb\n");
  }

 private:
  static void Write(const std::filesystem::path& file, const std::string& line) {
    WriteFileBytes(file.string(), line.empty() ? line : line + "\n");
  }

  // `device`/driver and `device`/subsystem as the kernel links them.
  void LinkDriver(const std::filesystem::path& device, const std::string& bus, const std::string& driver) {
    const std::filesystem::path drivers = Root() / "sys/bus" / bus / "drivers" / driver;
    std::filesystem::create_directories(drivers);
    std::filesystem::create_directory_symlink(std::filesystem::relative(drivers, device), device / "driver");
    std::filesystem::create_directory_symlink(std::filesystem::relative(Root() / "sys/bus" / bus, device),
                                              device / "subsystem");
  }

  void AddTtyUnder(const std::filesystem::path& device, const std::string& name, const std::string& devNumber) {
    const std::filesystem::path tty = device / "tty" / name;
    std::filesystem::create_directories(tty);
    Write(tty / "dev", devNumber);
    std::filesystem::create_directory_symlink(std::filesystem::relative(device, tty), tty / "device");
    std::filesystem::create_directory_symlink(std::filesystem::relative(tty, Root() / "sys/class/tty"),
                                              Root() / "sys/class/tty" / name);
  }

  TempDir dir_;
  int usbPorts_ = 0;
  int pnpSlots_ = 0;
};

}  // namespace dtu::test
