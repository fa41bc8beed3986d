// Who holds a serial device: a fixture /proc for the cases a test machine
// cannot stage (ModemManager, processes whose descriptors are hidden), and
// real second programs on a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/HoldingProcess.h"
#include "common/TempDir.h"
#include "serial/Comm.h"
#include "serial/PortHolders.h"
#include "serial/ProcTree.h"
#include "serial/PtyPair.h"
#include "common/ManualLoop.h"

namespace dtu::test {
namespace {

// A minimal USB port whose ids 1a86:7523 match the ones in kRule.
TPortInfo UsbDevice(const std::string& path) {
  TPortInfo device;
  device.Path = path;
  device.Name = "ttyUSB0";
  device.VendorId = "1a86";
  device.ProductId = "7523";
  return device;
}

// The exact note expected for a USB device: a shell line that appends a udev rule matching its
// vendor and product ids, then reloads udev and re-triggers it.
const std::string kRule =
    "To make ModemManager leave such devices alone, run: echo 'ATTRS{idVendor}==\"1a86\", "
    "ATTRS{idProduct}==\"7523\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee -a "
    "/etc/udev/rules.d/99-dtuconf-modemmanager.rules && sudo udevadm control --reload && sudo udevadm trigger";

// A holder either has the device open or holds a lock on it. Pid 42 (this process), the waiting
// lock of 5000 and bash (pid 900, which opens another pty and locks /dev/null) must not be listed.
TEST(PortHolders, FindsOpenersAndLockersButNotItselfOrWaiters) {
  PtyPair pty, other;
  ProcTree proc;
  proc.AddProcess(42, "dtuctl", {pty.SlavePath()});  // this process
  proc.AddProcess(100, "minicom", {"/dev/null", pty.SlavePath()});
  proc.AddProcess(812, "ModemManager", {other.SlavePath(), pty.SlavePath()});
  proc.AddProcess(900, "bash", {"/dev/null", other.SlavePath()});
  proc.AddProcess(4242, "flock", {});  // the lock table names it
  proc.AddProcess(5000, "cu", {});
  proc.AddLock(4242, pty.SlavePath());
  // The true flag marks a lock that is only being waited for, so cu must not count as a holder.
  proc.AddLock(5000, pty.SlavePath(), true);
  proc.AddLock(900, "/dev/null");

  const THolderSearch search = FindPortHolders(pty.SlavePath(), proc.View());
  EXPECT_EQ(search.Holders, (std::vector<TPortHolder>{{100, "minicom"}, {812, "ModemManager"}, {4242, "flock"}}));
  EXPECT_TRUE(search.Complete);
  EXPECT_EQ(HolderList(search.Holders), "minicom (pid 100), ModemManager (pid 812), flock (pid 4242)");

  // One process whose descriptors cannot be read makes the search incomplete, because it might be
  // a holder.
  proc.AddProcess(950, "secret", {}, true);
  EXPECT_FALSE(FindPortHolders(pty.SlavePath(), proc.View()).Complete);
  // A path that does not exist matches no descriptor or lock, so there are no holders.
  EXPECT_TRUE(FindPortHolders("/nonexistent/tty", proc.View()).Holders.empty());

  EXPECT_TRUE(ProcessRuns("ModemManager", proc.View()));
  // ProcessRuns needs the whole process name, so a prefix such as "Modem" does not match.
  EXPECT_FALSE(ProcessRuns("Modem", proc.View()));
}

TEST(PortHolders, ModemManagerRuleIsReadyToCopy) {
  EXPECT_EQ(ModemManagerRuleLine(UsbDevice("/dev/ttyUSB0")), kRule);
  TPortInfo uart;
  uart.Path = "/dev/ttyS3";
  uart.Name = "ttyS3";
  // A port without USB ids gets a rule that matches its kernel name instead of its ids.
  EXPECT_NE(ModemManagerRuleLine(uart).find("echo 'KERNEL==\"ttyS3\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"'"), std::string::npos);
  // Whatever a device reports cannot break out of the quotes.
  TPortInfo odd = UsbDevice("/dev/ttyUSB0");
  // Quote characters reported by the device are removed, leaving 1a86 inside the rule's quotes.
  odd.VendorId = "1a'86\"";
  EXPECT_NE(ModemManagerRuleLine(odd).find("ATTRS{idVendor}==\"1a86\""), std::string::npos);
}

// Busy notes start with the busy message, with ": holders" appended when any are seen. Shared
// notes list holders as "is also open in". The rule is added when ModemManager holds the port, or
// when it runs hidden on a USB port that udev does not already ignore.
TEST(PortHolders, NotesNameTheHoldersAndAddTheRuleWhenModemManagerIsOrMayBeOne) {
  PtyPair pty;
  const std::string path = pty.SlavePath();
  const std::string busy = path + ": in use by another program";
  struct Case {
    const char* name;
    struct Process {
      std::string name;
      bool hidden;  // its descriptors cannot be read
      // When holds is false, the process runs but has no descriptor on the device, like the
      // visible ModemManager in the third case that adds no rule.
      bool holds = true;
    };
    std::vector<Process> processes;
    bool usb;
    bool ignored;  // udev already keeps ModemManager away
    std::vector<std::string> busyNotes, sharedNotes;
  };
  const std::vector<Case> cases = {
      {"ModemManager holds it", {{"ModemManager", false}}, true, false,
       {busy + ": ModemManager (pid 1000)", kRule}, {path + " is also open in ModemManager (pid 1000)", kRule}},
      {"ModemManager holds a non-USB one", {{"ModemManager", false}}, false, false,
       {busy + ": ModemManager (pid 1000)", ""}, {path + " is also open in ModemManager (pid 1000)", ""}},
      {"someone else, and everyone could be seen", {{"minicom", false}, {"ModemManager", false, false}}, true, false,
       {busy + ": minicom (pid 1000)"}, {path + " is also open in minicom (pid 1000)"}},
      {"someone else seen, ModemManager runs hidden", {{"minicom", false}, {"ModemManager", true}}, true, false,
       {busy + ": minicom (pid 1000)", kRule},
       {path + " is also open in minicom (pid 1000)", path + ": ModemManager is running and may be probing it", kRule}},
      {"nobody seen, ModemManager runs hidden", {{"ModemManager", true}}, true, false,
       {busy, kRule}, {path + ": ModemManager is running and may be probing it", kRule}},
      {"nobody seen, udev keeps ModemManager away", {{"ModemManager", true}}, true, true, {busy}, {}},
      {"nobody seen, not a USB device", {{"ModemManager", true}}, false, false, {busy}, {}},
      {"nobody at all", {}, true, false, {busy}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcTree proc;
    // Pids are given in table order from 1000, so a case's first process is always pid 1000.
    int pid = 1000;
    for (const auto& process : c.processes)
      proc.AddProcess(pid++, process.name, process.holds ? std::vector<std::string>{path} : std::vector<std::string>{},
                      process.hidden);
    // A non-USB case has only its Path, which makes the rule use the KERNEL form.
    TPortInfo device = c.usb ? UsbDevice(path) : TPortInfo{};
    device.Path = path;
    device.ModemManagerIgnores = c.ignored;
    // The rule for a non-USB device names its tty.
    std::vector<std::string> busyNotes = c.busyNotes, sharedNotes = c.sharedNotes;
    for (std::string& line : busyNotes)
      if (line.empty()) line = ModemManagerRuleLine(device);
    for (std::string& line : sharedNotes)
      if (line.empty()) line = ModemManagerRuleLine(device);
    EXPECT_EQ(BusyNotes(busy, device, proc.View()), busyNotes);
    EXPECT_EQ(SharedPortNotes(device, proc.View()), sharedNotes);
  }
}

// A real flock process holds the lock. WaitUntil makes sure it is visible before the open is
// tried, so the ECommsError reason must name flock and its pid.
TEST(PortHolders, ABusyOpenNamesTheProgramHoldingTheLock) {
  PtyPair pty;
  HoldingProcess holder(HoldingProcess::TKind::Lock, pty.SlavePath());
  ASSERT_GT(holder.Pid(), 0) << "flock (util-linux) is needed";
  ASSERT_TRUE(HoldingProcess::WaitUntil([&] { return !FindPortHolders(pty.SlavePath()).Holders.empty(); }));

  ManualMainThread main;
  TComm comm(main);
  comm.SetCommName(pty.SlavePath());
  try {
    comm.OpenPort();
    FAIL() << "the open must fail while another program holds the lock";
  } catch (const ECommsError& e) {
    EXPECT_EQ(e.Reason(), pty.SlavePath() + ": in use by another program: flock (pid " +
                              std::to_string(holder.Pid()) + ")");
  }
}

// This holder opens the pty without locking it, so it can only be found through its descriptors,
// and it shows under the name sleep.
TEST(PortHolders, ASecondOpenerWithoutALockIsFound) {
  PtyPair pty;
  HoldingProcess holder(HoldingProcess::TKind::OpenOnly, pty.SlavePath());
  ASSERT_GT(holder.Pid(), 0);
  ASSERT_TRUE(HoldingProcess::WaitUntil([&] { return !FindPortHolders(pty.SlavePath()).Holders.empty(); }));
  const THolderSearch search = FindPortHolders(pty.SlavePath());
  EXPECT_EQ(search.Holders, (std::vector<TPortHolder>{{holder.Pid(), "sleep"}}));
}

}  // namespace
}  // namespace dtu::test
