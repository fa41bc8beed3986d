// The window's port list follows devices as they come and go: a fixture of
// sysfs and /dev (both folders injected) whose ttyUSB nodes are links to
// dtusim terminals, made and removed by starting and ending dtusim.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ToolSession.h"
#include "serial/DeviceTree.h"
#include "support/Gbk.h"

namespace dtu::sim::test {
namespace {

using Texts = std::vector<std::string>;

TEST(PortHotPlug, ThePortBoxFollowsPluggingAndKeepsTheSelectedName) {
  dtu::test::DeviceTree tree;
  tree.AddPlatformTty("ttyS0", "4:64");
  tree.AddNode("ttyS0");
  dtu::test::DeviceTree::Usb second;
  second.serial = "B7";
  tree.AddUsbTty("ttyUSB0", dtu::test::DeviceTree::Usb{}, "188:0");
  tree.AddUsbTty("ttyUSB1", second, "188:1");

  ToolSession tool;
  tool.core.DeviceRoots() = tree.Roots();
  ASSERT_TRUE(tool.core.WatchPorts()) << tool.core.PortWatcher()->Error();
  TComboBox& box = tool.form.cbbOpenCom;
  EXPECT_EQ(box.Items(), Texts{"ttyS0"});

  // The module is plugged in: its node appears.
  auto module = std::make_unique<simpeer::SimProcess>();
  ASSERT_TRUE(module->Start(kSimProgram, {"--link", tree.Dev() + "/ttyUSB0"}, kWaitMs));
  ASSERT_TRUE(tool.RunUntil([&] { return box.ItemCount() == 2; })) << box.ItemCount();
  EXPECT_EQ(box.Items(), (Texts{"ttyS0", "ttyUSB0"}));
  EXPECT_EQ(box.ItemDetail(1), "FTDI FT232R USB UART (0403:6001, serial A50285BI)");
  box.UserSelect(1);
  EXPECT_EQ(box.Hint(), box.ItemDetail(1));

  // Unplugged: the list loses it, but the selected name stays.
  module->Stop();
  ASSERT_TRUE(tool.RunUntil([&] { return box.ItemDetail(1).empty(); }));
  EXPECT_EQ(box.Items(), (Texts{"ttyS0", "ttyUSB0"}));
  EXPECT_EQ(box.Text(), "ttyUSB0");

  // Another adapter comes; then the first one again.
  simpeer::SimProcess other;
  ASSERT_TRUE(other.Start(kSimProgram, {"--link", tree.Dev() + "/ttyUSB1"}, kWaitMs));
  ASSERT_TRUE(tool.RunUntil([&] { return box.ItemCount() == 3; }));
  EXPECT_EQ(box.Items(), (Texts{"ttyS0", "ttyUSB1", "ttyUSB0"}));
  EXPECT_EQ(box.Text(), "ttyUSB0");
  module = std::make_unique<simpeer::SimProcess>();
  ASSERT_TRUE(module->Start(kSimProgram, {"--link", tree.Dev() + "/ttyUSB0"}, kWaitMs));
  ASSERT_TRUE(tool.RunUntil([&] { return !box.ItemDetail(box.ItemIndex()).empty(); }));
  EXPECT_EQ(box.Items(), (Texts{"ttyS0", "ttyUSB0", "ttyUSB1"}));
  EXPECT_EQ(box.Text(), "ttyUSB0");
  EXPECT_EQ(tool.core.CommControl().Line.Port, "ttyUSB0");
}

}  // namespace
}  // namespace dtu::sim::test
