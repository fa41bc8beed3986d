// Reconnect: the application core on real pseudo-terminals whose links
// vanish and come back, with the wait's timers fired by the test.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppCore.h"
#include "session/PortReconnect.h"
#include "common/ManualLoop.h"
#include "common/TempDir.h"
#include "form/FormFixture.h"
#include "serial/DeviceTree.h"
#include "serial/PtyPair.h"

namespace dtu::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;

// The core with manual timers, its port box on `port` at 9600 8N1.
class Tool {
 public:
  explicit Tool(const std::string& port) {
    core.ConfigSetup.ListPorts = [] { return std::vector<TPortInfo>{}; };
    TFrm_Main& f = core.Form();
    f.cbbOpenBaud.UserSelect(3);  // 9600
    f.cbbOpenD.UserSelect(1);
    f.cbbOpenS.UserSelect(0);
    core.PortHandlers().cbbOpenComTextEntered(port);
    core.PortHandlers().AfterPortLost = [this] { ++lost; };
    core.PortHandlers().OnReconnectWait = [this] { ++waits; };
    core.PortHandlers().AfterReconnect = [this] { ++reopened; };
  }

  bool RunUntil(const std::function<bool()>& done) { return main.RunUntil(done, kWaitMs); }
  TButton& Button() { return core.Form().btnOpenClose; }
  bool IsOpen() { return core.CommControl().PortIsOpen(); }
  // The running timer of that interval: the wait's deadline is the 60 s one.
  ManualTimer* Running(int ms) {
    for (ManualTimer* t : timers.Timers())
      if (t->IsActive() && t->Interval() == ms) return t;
    return nullptr;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const TDialogLine& line : core.DialogLog().edtDialog().Lines()) lines.push_back(line.text);
    return lines;
  }
  bool Logged(const std::string& part) {
    for (const std::string& line : Lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  ManualMainThread main;
  ManualTimerFactory timers;
  TAppCore core{main, timers};
  int lost = 0, waits = 0, reopened = 0;
};

speed_t OutputSpeed(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios2 t{};
  ::ioctl(fd, TCGETS2, &t);
  ::close(fd);
  return t.c_ospeed;
}

// The terminal goes and its link with it, as udev removes a by-id link. A
// link left behind would lead to the freed number, which a test running
// beside this one may take for its own terminal at once: the wait would then
// rightly reopen that one.
void Unplug(std::unique_ptr<PtyPair>& pty, const std::string& link) {
  fs::remove(link);
  pty.reset();
}

TEST(PortReconnect, SameDeviceByIdElseUsbSerialElsePath) {
  const auto port = [](std::string path, std::string byId, std::string serial) {
    TPortInfo p;
    p.Path = std::move(path);
    p.ById = std::move(byId);
    p.VendorId = "0403";
    p.ProductId = "6001";
    p.SerialNumber = std::move(serial);
    return p;
  };
  TDeviceIdentity byId{"/dev/ttyUSB0", "/dev/serial/by-id/usb-A", "0403", "6001", "A5", true};
  TDeviceIdentity bySerial{"/dev/ttyUSB0", "", "0403", "6001", "A5", true};
  TDeviceIdentity byPath{"/dev/ttyUSB0", "", "", "", "", true};
  struct Case {
    const char* name;
    const TDeviceIdentity& id;
    TPortInfo port;
    bool same;
  };
  const Case cases[] = {
      {"same by-id, new number", byId, port("/dev/ttyUSB3", "/dev/serial/by-id/usb-A", "A5"), true},
      {"same path, other by-id", byId, port("/dev/ttyUSB0", "/dev/serial/by-id/usb-B", "A5"), false},
      {"by-id not made yet", byId, port("/dev/ttyUSB0", "", "A5"), false},
      {"same serial, new number", bySerial, port("/dev/ttyUSB1", "", "A5"), true},
      {"another adapter of the kind", bySerial, port("/dev/ttyUSB0", "", "B6"), false},
      {"same path", byPath, port("/dev/ttyUSB0", "", ""), true},
      {"other path", byPath, port("/dev/ttyUSB1", "", ""), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSameDevice(c.id, c.port), c.same) << c.name;
}

TEST(PortReconnect, ALostLinkIsReopenedWhenItComesBackAndTheRunIsNotResumed) {
  TempDir rig;
  auto first = std::make_unique<PtyPair>();
  fs::create_symlink(first->SlavePath(), rig.File("slot"));
  Tool tool(rig.File("slot"));
  tool.Button().Click();
  ASSERT_TRUE(tool.IsOpen()) << tool.core.CommControl().LastOpenFailure();

  // A query under way when the module is unplugged.
  tool.core.Form().btnAskAll.Click();
  ASSERT_TRUE(tool.core.Sequencer().tmrRcv().IsActive());
  Unplug(first, rig.File("slot"));
  ASSERT_TRUE(tool.RunUntil([&] { return tool.waits > 0; }));
  EXPECT_FALSE(tool.IsOpen());
  EXPECT_EQ(tool.Button().Tag(), 2) << "a click still closes: it ends the wait";
  EXPECT_FALSE(tool.core.Sequencer().tmrRcv().IsActive());
  EXPECT_EQ(tool.core.Orders().OrderCount(), 0);
  EXPECT_TRUE(tool.Logged("The run that was under way has stopped; it is not resumed when the device is back"));
  EXPECT_TRUE(tool.Logged(rig.File("slot") + ": waiting up to 60 s for the device to come back"));
  ASSERT_NE(tool.Running(60000), nullptr);

  // Plugged in again: a new terminal behind the same link.
  PtyPair second;
  fs::create_symlink(second.SlavePath(), rig.File("slot"));
  ASSERT_TRUE(tool.RunUntil([&] { return tool.reopened > 0; }));
  EXPECT_TRUE(tool.IsOpen());
  EXPECT_EQ(tool.Lines().back(), rig.File("slot") + ": the device is back; the port is open again with the same settings");
  EXPECT_EQ(OutputSpeed(second.SlavePath()), 9600u);
  EXPECT_EQ(tool.Running(60000), nullptr) << "the wait is over";
  EXPECT_EQ(tool.lost, 0);
  // Nothing of the stopped run goes out.
  tool.core.Port().SendText("AT\r\n");
  EXPECT_EQ(second.Read(4, kWaitMs), "AT\r\n");
}

TEST(PortReconnect, ClosingEndsTheWaitAndTheDeadlineGivesUp) {
  TempDir rig;
  auto pty = std::make_unique<PtyPair>();
  fs::create_symlink(pty->SlavePath(), rig.File("slot"));
  Tool tool(rig.File("slot"));
  tool.Button().Click();
  ASSERT_TRUE(tool.IsOpen());

  Unplug(pty, rig.File("slot"));
  ASSERT_TRUE(tool.RunUntil([&] { return tool.waits == 1; }));
  tool.Button().Click();  // the user closes
  EXPECT_FALSE(tool.core.Reconnect().Waiting());
  EXPECT_EQ(tool.Button().Tag(), 1);
  EXPECT_EQ(tool.Lines().back(), "info_ComCloseYes");
  EXPECT_EQ(tool.Running(60000), nullptr);

  // Opened again on a new terminal, lost again, and not back in time.
  pty = std::make_unique<PtyPair>();
  fs::create_symlink(pty->SlavePath(), rig.File("slot"));
  tool.Button().Click();
  ASSERT_TRUE(tool.IsOpen());
  Unplug(pty, rig.File("slot"));
  ASSERT_TRUE(tool.RunUntil([&] { return tool.waits == 2; }));
  ManualTimer* deadline = tool.Running(60000);
  ASSERT_NE(deadline, nullptr);
  deadline->Fire();
  EXPECT_EQ(tool.lost, 1);
  EXPECT_EQ(tool.Button().Tag(), 1);
  EXPECT_EQ(tool.Lines().back(), rig.File("slot") + ": the device did not come back within 60 s");
  EXPECT_FALSE(tool.core.Reconnect().Waiting());
}

// The link's folder goes too (a rig's folder made again): no watch can tell
// when the device is back there, so it is looked for every second.
TEST(PortReconnect, AFolderThatWentIsLookedInEverySecond) {
  TempDir rig;
  const std::string slots = rig.File("slots");
  fs::create_directory(slots);
  auto pty = std::make_unique<PtyPair>();
  fs::create_symlink(pty->SlavePath(), slots + "/slot");
  Tool tool(slots + "/slot");
  tool.Button().Click();
  ASSERT_TRUE(tool.IsOpen()) << tool.core.CommControl().LastOpenFailure();
  Unplug(pty, slots + "/slot");
  ASSERT_TRUE(tool.RunUntil([&] { return tool.waits == 1; }));
  ASSERT_EQ(tool.Running(1000), nullptr) << "the folder is watched";

  fs::remove_all(slots);
  ASSERT_TRUE(tool.RunUntil([&] { return tool.Running(1000) != nullptr; }));
  fs::create_directory(slots);
  PtyPair second;
  fs::create_symlink(second.SlavePath(), slots + "/slot");
  tool.Running(1000)->Fire();
  ASSERT_TRUE(tool.RunUntil([&] { return tool.reopened == 1; }));
  EXPECT_TRUE(tool.IsOpen());
  EXPECT_EQ(OutputSpeed(second.SlavePath()), 9600u);
}

TEST(PortReconnect, AnAdapterBackUnderAnotherNumberIsFollowed) {
  for (const bool withById : {true, false}) {
    SCOPED_TRACE(withById ? "recognised by its by-id name" : "recognised by its USB serial number");
    DeviceTree tree;
    tree.AddUsbTty("ttyUSB0", DeviceTree::Usb{}, "188:0");
    tree.AddUsbTty("ttyUSB1", DeviceTree::Usb{}, "188:1");  // sysfs of the number it comes back as
    const std::string byId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    auto before = std::make_unique<PtyPair>();
    tree.AddNode("ttyUSB0", before->SlavePath());
    if (withById) tree.AddById(byId, "ttyUSB0");

    Tool tool(tree.Dev() + "/ttyUSB0");
    tool.core.DeviceRoots() = tree.Roots();
    tool.Button().Click();
    ASSERT_TRUE(tool.IsOpen());

    // Unplugged: the node and its link go; a dead descriptor held elsewhere
    // keeps the number, so the adapter comes back as ttyUSB1.
    before.reset();
    tree.RemoveNode("ttyUSB0");
    if (withById) fs::remove(fs::path(tree.ById()) / byId);
    ASSERT_TRUE(tool.RunUntil([&] { return tool.waits == 1; }));
    PtyPair after;
    tree.AddNode("ttyUSB1", after.SlavePath());
    if (withById) tree.AddById(byId, "ttyUSB1");
    ASSERT_TRUE(tool.RunUntil([&] { return tool.reopened == 1; }));
    EXPECT_EQ(tool.core.Form().cbbOpenCom.Text(), tree.Dev() + "/ttyUSB1");
    EXPECT_EQ(tool.core.CommControl().DevicePath(), tree.Dev() + "/ttyUSB1");
    EXPECT_EQ(tool.Lines().back(), tree.Dev() + "/ttyUSB0: the device is back as " + tree.Dev() +
                                       "/ttyUSB1; the port is open again with the same settings");
  }
}

TEST(PortReconnect, NoWaitWhenTurnedOff) {
  TempDir rig;
  auto pty = std::make_unique<PtyPair>();
  fs::create_symlink(pty->SlavePath(), rig.File("slot"));
  Tool tool(rig.File("slot"));
  tool.core.Reconnect().WaitSeconds = 0;
  tool.Button().Click();
  ASSERT_TRUE(tool.IsOpen());
  pty.reset();
  ASSERT_TRUE(tool.RunUntil([&] { return tool.lost == 1; }));
  EXPECT_EQ(tool.waits, 0);
  EXPECT_EQ(tool.Button().Tag(), 1) << "the loss closes at once, as before";
  EXPECT_EQ(tool.Running(60000), nullptr);
}

}  // namespace
}  // namespace dtu::test
