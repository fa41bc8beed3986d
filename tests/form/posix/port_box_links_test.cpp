// The port box on a fixture of sysfs and /dev: paths that reach a listed
// tty through links or other spellings of its node select its item.
#include <string>
#include <vector>

#include "form/FormFixture.h"
#include "form/PortBox.h"
#include "form/PortInfos.h"
#include "serial/DeviceTree.h"
#include "serial/PortDiscovery.h"

namespace dtu::test {
namespace {

using PortBoxLinksTest = FormTest;

using Texts = std::vector<std::string>;

// Each case empties the box, fills it with `before`, selects the path, then refreshes with
// `after`. A plain refill with `after` must then give the same items, so a selected node never
// leaves a second item beside the tty it names.
TEST_F(PortBoxLinksTest, OneDeviceIsOneItemWhateverPathNamesIt) {
  TComboBox& com = form.cbbOpenCom;
  struct Case {
    const char* name;
    std::vector<TPortInfo> before;
    std::string selected;           // as --port or Cfg.ini gives it
    std::vector<TPortInfo> after;   // a background refresh then
    Texts items;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"the node of a listed tty selects its item", {Uart("ttyS0"), Usb("ttyUSB0", "x")}, "/dev/ttyS0",
       {Uart("ttyS0"), Usb("ttyUSB0", "x")}, {"ttyS0", "ttyUSB0"}, "ttyS0"},
      {"a typed node whose device comes later gives way to its item", {Uart("ttyS0")}, "/dev/ttyUSB0",
       {Uart("ttyS0"), Usb("ttyUSB0", "x")}, {"ttyS0", "ttyUSB0"}, "ttyUSB0"},
      {"a node of no listed tty stays a path", {Uart("ttyS0")}, "/dev/ttyS7", {Uart("ttyS0")},
       {"ttyS0", "/dev/ttyS7"}, "/dev/ttyS7"},
      {"only the node itself names the tty", {Uart("ttyS0")}, "/dev/pts/ttyS0", {Uart("ttyS0")},
       {"ttyS0", "/dev/pts/ttyS0"}, "/dev/pts/ttyS0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the items first means no path added by an earlier case is still in the list.
    com.SetItems({});
    FillPortList(form, c.before);
    SelectPortName(form, c.selected);
    RefreshPortList(form, c.after);
    EXPECT_EQ(com.Items(), c.items);
    EXPECT_EQ(com.Text(), c.shown);
    // A refill drops the duplicate too.
    FillPortList(form, c.after);
    EXPECT_EQ(com.Items(), c.items);
  }
}


// A fake sysfs and /dev tree with one USB and one platform tty, a by-id link to the USB node and a
// system link to the platform node. Every spelling that leads to a listed tty must select that
// tty's item.
TEST_F(PortBoxLinksTest, PathsThatLeadToAListedTtySelectIt) {
  DeviceTree tree;
  tree.AddUsbTty("ttyUSB0", DeviceTree::Usb{}, "188:0");
  tree.AddPlatformTty("ttyS0", "4:64");
  tree.AddNode("ttyUSB0");
  tree.AddNode("ttyS0");
  tree.AddById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
  tree.AddNode("modem", "ttyS0");  // a link of the system's own beside the node
  const TDeviceRoots roots = tree.Roots();
  const std::vector<TPortInfo> ports = DiscoverSerialPorts(roots);
  // Only the two ttys are ports. Neither the by-id link nor the modem link adds a port of its own.
  ASSERT_EQ(ports.size(), 2u);

  TComboBox& com = form.cbbOpenCom;
  struct Case {
    const char* name;
    std::string path;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"the by-id link", tree.ById() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0"},
      {"the node", tree.Dev() + "/ttyUSB0", "ttyUSB0"},
      {"the node, spelled otherwise", tree.Dev() + "/./ttyS0", "ttyS0"},
      {"a link beside the node", tree.Dev() + "/modem", "ttyS0"},
      {"a path to no device", tree.Dev() + "/ttyUSB9", tree.Dev() + "/ttyUSB9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPortList(form, ports, roots);
    SelectPortName(form, c.path, roots);
    EXPECT_EQ(com.Text(), c.shown);
    // A path that reaches no listed tty is shown as itself and added as a third item. Otherwise
    // the list keeps its two discovered items.
    EXPECT_EQ(com.ItemCount(), c.shown == c.path ? 3 : 2) << ::testing::PrintToString(com.Items());
    RefreshPortList(form, ports, roots);
    EXPECT_EQ(com.Text(), c.shown);
    // Emptying the items lets the next fill start without the path this case may have added.
    com.SetItems({});
  }
}

}  // namespace
}  // namespace dtu::test
