// The port watcher on real folders: links to real pseudo-terminals appear
// and vanish in a watched folder, and a fixture of sysfs and /dev (both
// folders injected) gains and loses a USB adapter.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ManualLoop.h"
#include "common/TempDir.h"
#include "serial/DeviceTree.h"
#include "serial/PortWatcher.h"
#include "serial/PtyPair.h"

namespace dtu::test {
namespace {

namespace fs = std::filesystem;

// Generous: the suite runs under sanitizers on a loaded machine.
constexpr int kWaitMs = 20000;

std::string Describe(const TPortEvent& e) {
  const char* kinds[] = {"appeared", "gone", "changed"};
  return std::string(kinds[static_cast<int>(e.Change)]) + " " + fs::path(e.Port.Path).filename().string();
}

// A watcher whose changes the test collects from its main thread.
class Watching {
 public:
  explicit Watching(TWatchSetup setup) : watcher(main, std::move(setup)) {
    watcher.OnChange = [this](const std::vector<TPortEvent>& changes) {
      for (const TPortEvent& e : changes) seen.push_back(Describe(e));
      last = changes;
    };
  }
  // Runs the main thread until `count` changes in all were seen.
  bool WaitFor(std::size_t count) { return main.RunUntil([&] { return seen.size() >= count; }, kWaitMs); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TPortInfo& p : watcher.Ports()) names.push_back(fs::path(p.Path).filename().string());
    return names;
  }

  ManualMainThread main;
  TPortWatcher watcher;
  std::vector<std::string> seen;
  std::vector<TPortEvent> last;
};

using Names = std::vector<std::string>;

TEST(PortWatcher, FollowsLinksToTerminalsInAFolder) {
  TempDir rig;
  PtyPair a, b;
  fs::create_symlink(a.SlavePath(), rig.File("slot1"));  // present at the start: no event
  Watching w({rig.Path(), {}});
  ASSERT_TRUE(w.watcher.Start()) << w.watcher.Error();
  EXPECT_EQ(w.Names(), Names{"slot1"});

  fs::create_symlink(b.SlavePath(), rig.File("slot2"));
  ASSERT_TRUE(w.WaitFor(1));
  EXPECT_EQ(w.seen, Names{"appeared slot2"});
  EXPECT_EQ(w.Names(), (Names{"slot1", "slot2"}));
  ASSERT_EQ(w.last.size(), 1u);
  EXPECT_EQ(w.last[0].Port.Target, b.SlavePath());

  fs::remove(rig.File("slot1"));
  ASSERT_TRUE(w.WaitFor(2));
  EXPECT_EQ(w.seen.back(), "gone slot1");

  // The terminal goes away under its link: the link is left dangling. (A
  // terminal that another program opens at once may take its number: the
  // link then leads to that one, another device, which appears.)
  b.CloseMaster();
  ASSERT_TRUE(w.WaitFor(3));
  EXPECT_EQ(w.seen[2], "gone slot2");
  if (w.Names().empty()) {
    EXPECT_EQ(w.seen.size(), 3u);
  } else {
    EXPECT_EQ(w.seen, (Names{"appeared slot2", "gone slot1", "gone slot2", "appeared slot2"}));
  }
  const std::size_t before = w.seen.size();

  // A new terminal on the old link's name; a plain file beside it is no device.
  WriteFileBytes(rig.File("notes.txt"), "x");
  PtyPair c;
  fs::remove(rig.File("slot2"));
  fs::create_symlink(c.SlavePath(), rig.File("slot2"));
  ASSERT_TRUE(w.main.RunUntil([&] { return w.Names() == Names{"slot2"} && w.watcher.Ports()[0].Target == c.SlavePath(); },
                              kWaitMs));
  EXPECT_EQ(w.seen.back(), "appeared slot2");
  for (std::size_t i = before; i < w.seen.size(); ++i)
    EXPECT_TRUE(w.seen[i] == "appeared slot2" || w.seen[i] == "gone slot2") << w.seen[i] << ": nothing for the plain file";
}

// A link removed and made again at once, to the very same terminal, reads
// the same in any later scan: the removal alone tells that another device
// took the name (a module restarted on its slot).
TEST(PortWatcher, ALinkReplacedAtOnceIsGoneAndAppeared) {
  TempDir rig;
  PtyPair a;
  fs::create_symlink(a.SlavePath(), rig.File("slot"));
  Watching w({rig.Path(), {}});
  ASSERT_TRUE(w.watcher.Start()) << w.watcher.Error();

  fs::remove(rig.File("slot"));
  fs::create_symlink(a.SlavePath(), rig.File("slot"));
  ASSERT_TRUE(w.WaitFor(2)) << ::testing::PrintToString(w.seen);
  EXPECT_EQ(w.seen, (Names{"gone slot", "appeared slot"}));
  EXPECT_EQ(w.Names(), Names{"slot"});
}

TEST(PortWatcher, FollowsTheSystemsDevicesInInjectedFolders) {
  DeviceTree tree;
  tree.AddPlatformTty("ttyS0", "4:64");
  tree.AddNode("ttyS0");
  Watching w({"", tree.Roots()});
  ASSERT_TRUE(w.watcher.Start()) << w.watcher.Error();
  EXPECT_EQ(w.Names(), Names{"ttyS0"});

  // A USB adapter: sysfs first, then the kernel's node.
  tree.AddUsbTty("ttyUSB0", DeviceTree::Usb{}, "188:0");
  PtyPair pty;
  tree.AddNode("ttyUSB0", pty.SlavePath());
  ASSERT_TRUE(w.WaitFor(1));
  EXPECT_EQ(w.seen, Names{"appeared ttyUSB0"});
  ASSERT_EQ(w.last.size(), 1u);
  EXPECT_EQ(w.last[0].Port.SerialNumber, "A50285BI");
  EXPECT_TRUE(w.last[0].Port.ById.empty());

  // udev's stable name comes a moment later, in a folder made only now.
  tree.AddById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
  ASSERT_TRUE(w.WaitFor(2));
  EXPECT_EQ(w.seen.back(), "changed ttyUSB0");
  EXPECT_EQ(w.last[0].Port.ById, tree.ById() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

  // Unplugged: the node goes first, sysfs after it.
  tree.RemoveNode("ttyUSB0");
  ASSERT_TRUE(w.WaitFor(3));
  EXPECT_EQ(w.seen.back(), "gone ttyUSB0");
  EXPECT_EQ(w.Names(), Names{"ttyS0"});
  tree.RemoveTty("ttyUSB0");
}

TEST(PortWatcher, ReportsNothingAfterStopAndFailsOnAMissingFolder) {
  TempDir rig;
  PtyPair a;
  {
    Watching w({rig.Path(), {}});
    ASSERT_TRUE(w.watcher.Start());
    fs::create_symlink(a.SlavePath(), rig.File("slot1"));
    ASSERT_TRUE(w.WaitFor(1));
    w.watcher.Stop();
    EXPECT_FALSE(w.watcher.Watching());
    fs::remove(rig.File("slot1"));
    w.main.RunUntil([] { return false; }, 300);  // whatever the thread might still have posted
    EXPECT_EQ(w.seen, Names{"appeared slot1"});

    // Started again, it scans afresh.
    ASSERT_TRUE(w.watcher.Start());
    EXPECT_TRUE(w.watcher.Ports().empty());
  }
  // A watcher destroyed with changes still queued drops them.
  auto main = std::make_unique<ManualMainThread>();
  {
    TPortWatcher watcher(*main, {rig.Path(), {}});
    ASSERT_TRUE(watcher.Start());
    fs::create_symlink(a.SlavePath(), rig.File("slot3"));
    watcher.OnChange = [](const std::vector<TPortEvent>&) { FAIL() << "delivered to a watcher that is gone"; };
    // Time for the thread to post before the watcher goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  main->RunPending();

  TPortWatcher missing(*main, {rig.File("absent"), {}});
  EXPECT_FALSE(missing.Start());
  EXPECT_NE(missing.Error().find("No such file or directory"), std::string::npos) << missing.Error();
  EXPECT_FALSE(missing.Watching());
}

// The watched folder going away in any way ends the watch with the reason,
// a folder put in its place included: never a watch on nothing.
TEST(PortWatcher, AWatchedFolderRemovedMovedOrReplacedIsLost) {
  struct Case {
    const char* name;
    std::function<void(const std::string& base)> act;  // on base/line/rig, watched through base/slots
    std::string why;
  };
  const std::vector<Case> cases{
      {"removed with its links", [](const std::string& base) { fs::remove_all(base + "line/rig"); }, ""},
      {"moved away", [](const std::string& base) { fs::rename(base + "line/rig", base + "rig.old"); },
       "was moved or renamed"},
      {"replaced by a new folder",
       [](const std::string& base) {
         fs::rename(base + "line/rig", base + "rig.old");
         fs::create_directory(base + "line/rig");
       },
       "was moved or renamed"},
      {"a folder above it renamed", [](const std::string& base) { fs::rename(base + "line", base + "line.old"); },
       "is no longer there (No such file or directory)"},
      // Only the name changes, to another folder: neither folder has an event of its own.
      {"its link led to another folder",
       [](const std::string& base) {
         fs::create_directory(base + "other");
         fs::create_directory_symlink(base + "other", base + "slots.new");
         fs::rename(base + "slots.new", base + "slots");
       },
       "was replaced by another folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir base;
    fs::create_directories(base.File("line/rig"));
    fs::create_directory_symlink(base.File("line/rig"), base.File("slots"));
    // Links to devices in /dev, which is quiet, not /dev/pts: no event elsewhere checks the folder in passing.
    fs::create_symlink("/dev/null", base.File("line/rig/slot1"));
    const std::string folder = base.File("slots");
    Watching w({folder, {}});
    std::vector<std::string> lost;
    w.watcher.OnLost = [&](const std::string& why) { lost.push_back(why); };
    ASSERT_TRUE(w.watcher.Start()) << w.watcher.Error();
    ASSERT_EQ(w.Names(), Names{"slot1"});
    // Past its first scan: what follows is told by events alone.
    fs::create_symlink("/dev/zero", base.File("line/rig/slot2"));
    ASSERT_TRUE(w.WaitFor(1));
    ASSERT_EQ(w.seen, Names{"appeared slot2"});

    c.act(base.Path());
    ASSERT_TRUE(w.main.RunUntil([&] { return !lost.empty(); }, kWaitMs)) << ::testing::PrintToString(w.seen);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].rfind("the watched folder " + folder + " ", 0), 0u) << lost[0];
    EXPECT_NE(lost[0].find(c.why), std::string::npos) << lost[0];
    EXPECT_FALSE(w.watcher.Watching());
    EXPECT_EQ(w.watcher.Error(), lost[0]);
    // Removed link by link, a slot may go before the folder; nothing else is told.
    for (std::size_t i = 1; i < w.seen.size(); ++i)
      EXPECT_TRUE(w.seen[i] == "gone slot1" || w.seen[i] == "gone slot2") << w.seen[i];
  }
}

TEST(PortWatcher, DiffTellsGoneChangedAndAppearedApart) {
  const auto port = [](const std::string& path, const std::string& byId = {}) {
    TPortInfo p;
    p.Path = path;
    p.ById = byId;
    return p;
  };
  const std::vector<TPortInfo> before = {port("/dev/ttyS0"), port("/dev/ttyUSB0"), port("/dev/ttyUSB1")};
  const std::vector<TPortInfo> after = {port("/dev/ttyACM0"), port("/dev/ttyS0"), port("/dev/ttyUSB1", "/by-id/x")};
  std::vector<std::string> seen;
  for (const TPortEvent& e : DiffPorts(before, after)) seen.push_back(Describe(e));
  EXPECT_EQ(seen, (Names{"gone ttyUSB0", "changed ttyUSB1", "appeared ttyACM0"}));
  EXPECT_TRUE(DiffPorts(after, after).empty());
}

}  // namespace
}  // namespace dtu::test
