// Port discovery against fixture trees of sysfs, /dev and udev's database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "serial/DeviceTree.h"
#include "serial/PortDiscovery.h"
#include "serial/PtyPair.h"

namespace dtu::test {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the ports, so comparing these lists also checks the order discovery returned.
std::vector<std::string> Paths(const std::vector<TPortInfo>& ports) {
  std::vector<std::string> paths;
  for (const TPortInfo& p : ports) paths.push_back(p.Path);
  return paths;
}

// A machine with an FTDI adapter, a CDC ACM modem on interface 2, a pnp
// UART, an empty legacy UART slot, a virtual console and a tty whose node
// has already gone.
class PortDiscoveryTest : public ::testing::Test {
 protected:
  PortDiscoveryTest() {
    // The expectations below show that a default DeviceTree::Usb describes an FTDI FT232R adapter
    // with serial A50285BI on the usb-serial bus.
    tree.AddUsbTty("ttyUSB10", DeviceTree::Usb{}, "188:10");
    DeviceTree::Usb acm;
    acm.vendor = "1a86";
    acm.product = "55d4";
    acm.manufacturer = "QinHeng\x01" "Electronics";  // a control character in a device string
    acm.productName = "USB Single Serial";
    // The empty serial must leave SerialNumber empty and keep the serial out of the description.
    acm.serial = "";
    acm.interface = "02";
    acm.driver = "cdc_acm";
    acm.acm = true;
    tree.AddUsbTty("ttyACM0", acm, "166:0");
    tree.AddPlatformTty("ttyS0", "4:64");
    // The extra "0" makes this the legacy slot without a UART, which discovery must skip even
    // though its node exists.
    tree.AddPlatformTty("ttyS1", "4:65", "0");
    tree.AddVirtualTty("tty1");
    // ttyUSB2 is left out of the node loop below, so it has sysfs data but no /dev node.
    tree.AddUsbTty("ttyUSB2", DeviceTree::Usb{}, "188:2");
    for (const char* node : {"ttyUSB10", "ttyACM0", "ttyS0", "ttyS1", "tty1"}) tree.AddNode(node);
    tree.AddById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB10");
    tree.AddById("usb-1a86_USB_Single_Serial-if02", "ttyACM0");
    // ttyACM0 gets two by-id links. The expected ById is the if00 one, the first in natural order,
    // even though the device's interface is 02.
    tree.AddById("usb-1a86_USB_Single_Serial-if00", "ttyACM0");
    // The ignore mark is keyed by device number 166:0 and must show up as ModemManagerIgnores on
    // ttyACM0.
    tree.MarkIgnoredByModemManager("166:0");
  }

  DeviceTree tree;
};

TEST_F(PortDiscoveryTest, ListsDevicesWithNodesInNaturalOrder) {
  const std::vector<TPortInfo> ports = DiscoverSerialPorts(tree.Roots());
  EXPECT_EQ(Paths(ports), (std::vector<std::string>{tree.Dev() + "/ttyACM0", tree.Dev() + "/ttyS0",
                                                    tree.Dev() + "/ttyUSB10"}))
      << "ttyS1 has no UART, tty1 no hardware, ttyUSB2 no node";
}

// Indices follow the order from the previous test: 0 is ttyACM0, 1 is ttyS0, 2 is ttyUSB10.
TEST_F(PortDiscoveryTest, DescribesEachKindOfDevice) {
  const std::vector<TPortInfo> ports = DiscoverSerialPorts(tree.Roots());
  ASSERT_EQ(ports.size(), 3u);

  TPortInfo ftdi;
  ftdi.Path = tree.Dev() + "/ttyUSB10";
  ftdi.Name = "ttyUSB10";
  ftdi.ById = tree.ById() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  ftdi.Driver = "ftdi_sio";
  // The FTDI port reports the usb-serial bus, while the CDC ACM port below reports plain usb.
  ftdi.Bus = "usb-serial";
  ftdi.DevNumber = "188:10";
  ftdi.VendorId = "0403";
  ftdi.ProductId = "6001";
  ftdi.Manufacturer = "FTDI";
  ftdi.Product = "FT232R USB UART";
  ftdi.SerialNumber = "A50285BI";
  ftdi.Interface = "00";
  EXPECT_EQ(ports[2], ftdi);

  TPortInfo acm;
  acm.Path = tree.Dev() + "/ttyACM0";
  acm.Name = "ttyACM0";
  acm.ById = tree.ById() + "/usb-1a86_USB_Single_Serial-if00";  // the first of two in natural order
  acm.Driver = "cdc_acm";
  acm.Bus = "usb";
  acm.DevNumber = "166:0";
  acm.VendorId = "1a86";
  acm.ProductId = "55d4";
  // The \x01 control character in the manufacturer string is expected as '?'.
  acm.Manufacturer = "QinHeng?Electronics";
  acm.Product = "USB Single Serial";
  acm.Interface = "02";
  acm.ModemManagerIgnores = true;
  EXPECT_EQ(ports[0], acm);

  TPortInfo uart;
  uart.Path = tree.Dev() + "/ttyS0";
  uart.Name = "ttyS0";
  uart.Driver = "serial";  // the pnp controller, not the serial core's port device
  uart.Bus = "pnp";
  uart.DevNumber = "4:64";
  EXPECT_EQ(ports[1], uart);
}

TEST_F(PortDiscoveryTest, DescriptionsForPeople) {
  const std::vector<TPortInfo> ports = DiscoverSerialPorts(tree.Roots());
  ASSERT_EQ(ports.size(), 3u);
  // A USB port is described as "maker product (vid:pid, serial S)", and the serial is omitted when
  // empty. A port without USB ids falls back to "driver (bus)".
  EXPECT_EQ(PortDescription(ports[2]), "FTDI FT232R USB UART (0403:6001, serial A50285BI)");
  EXPECT_EQ(PortDescription(ports[0]), "QinHeng?Electronics USB Single Serial (1a86:55d4)");
  EXPECT_EQ(PortDescription(ports[1]), "serial (pnp)");

  struct Case {
    const char* name;
    TPortInfo info;
    std::string expected;
  };
  const auto usb = [](std::string maker, std::string product, std::string serial) {
    TPortInfo p;
    p.VendorId = "1a86";
    p.ProductId = "7523";
    p.Manufacturer = std::move(maker);
    p.Product = std::move(product);
    p.SerialNumber = std::move(serial);
    return p;
  };
  // A port that only has a Target is described as "link to" that target. A port with nothing known
  // gets an empty description.
  TPortInfo link;
  link.Target = "/dev/pts/3";
  const Case cases[] = {
      {"product repeats the maker", usb("Prolific", "Prolific USB-Serial", ""), "Prolific USB-Serial (1a86:7523)"},
      {"no strings at all", usb("", "", ""), "USB device (1a86:7523)"},
      {"maker only", usb("wch.cn", "", "12"), "wch.cn (1a86:7523, serial 12)"},
      {"a link the system does not describe", link, "link to /dev/pts/3"},
      {"nothing known", TPortInfo{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PortDescription(c.info), c.expected) << c.name;
}

TEST_F(PortDiscoveryTest, DescribesAPathByWhereItLeads) {
  // A by-id link keeps the path as given in Path and ById, puts the node it resolves to in Target,
  // and takes Name and the USB details from that node.
  const TPortInfo byId = DescribePath(tree.ById() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", tree.Roots());
  EXPECT_EQ(byId.Name, "ttyUSB10");
  EXPECT_EQ(byId.Path, tree.ById() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0") << "the path as given";
  EXPECT_EQ(byId.ById, byId.Path);
  EXPECT_EQ(byId.Target, tree.Dev() + "/ttyUSB10");
  EXPECT_EQ(byId.SerialNumber, "A50285BI");

  // A node path is not a link, so Target stays empty, and ById is found by looking back from the
  // node to its first link.
  const TPortInfo node = DescribePath(tree.Dev() + "/ttyACM0", tree.Roots());
  EXPECT_EQ(node.Name, "ttyACM0");
  EXPECT_TRUE(node.Target.empty());
  EXPECT_EQ(node.ById, tree.ById() + "/usb-1a86_USB_Single_Serial-if00");

  // A link to a pseudo-terminal outside the fixture roots resolves to a Target, but nothing in the
  // tree names or describes it.
  PtyPair pty;
  TempDir rig;
  fs::create_symlink(pty.SlavePath(), rig.File("slot1"));
  const TPortInfo pts = DescribePath(rig.File("slot1"), tree.Roots());
  EXPECT_EQ(pts.Path, rig.File("slot1"));
  EXPECT_EQ(pts.Target, pty.SlavePath());
  EXPECT_TRUE(pts.Name.empty());
  EXPECT_FALSE(pts.IsUsb());
}

// Only links that lead to character devices are listed: the pty slaves and /dev/null. The dangling
// link, the link to a plain file, the file itself and the directory are dropped.
TEST(PortDiscovery, FolderListsLinksToCharacterDevicesAndNodes) {
  PtyPair a, b;
  TempDir rig;
  fs::create_symlink(b.SlavePath(), rig.File("slot10"));
  fs::create_symlink(a.SlavePath(), rig.File("slot2"));
  fs::create_symlink("/dev/null", rig.File("null"));              // a character device too
  fs::create_symlink(rig.File("gone"), rig.File("dangling"));     // leads nowhere
  WriteFileBytes(rig.File("notes.txt"), "x");                     // a plain file
  fs::create_symlink(rig.File("notes.txt"), rig.File("to-file"));  // a link to one
  fs::create_directory(rig.File("sub"));

  const std::vector<TPortInfo> ports = ListFolderDevices(rig.Path());
  std::string base = rig.Path();
  base.pop_back();  // the folder without its separator
  // slot2 comes before slot10, so names are compared as numbers where they hold digits. Paths are
  // joined to the folder without a doubled separator.
  EXPECT_EQ(Paths(ports), (std::vector<std::string>{base + "/null", base + "/slot2", base + "/slot10"}));
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[1].Target, a.SlavePath());
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ListFolderDevices(rig.File("absent")).empty());
}

// With none of the roots present, discovery returns nothing. DescribeTty still fills Name and a
// Path under the /dev root, and leaves everything read from sysfs, udev or by-id empty.
TEST(PortDiscovery, MissingRootsGiveNothingAndNoFailure) {
  TempDir empty;
  TDeviceRoots roots;
  roots.SysClassTty = empty.File("sys");
  roots.Dev = empty.File("dev");
  roots.ById = empty.File("by-id");
  roots.UdevData = empty.File("udev");
  EXPECT_TRUE(DiscoverSerialPorts(roots).empty());
  const TPortInfo info = DescribeTty("ttyUSB0", roots);
  EXPECT_EQ(info.Name, "ttyUSB0");
  EXPECT_EQ(info.Path, empty.File("dev") + "/ttyUSB0");
  EXPECT_TRUE(info.Driver.empty() && info.VendorId.empty() && info.ById.empty());
}

}  // namespace
}  // namespace dtu::test
