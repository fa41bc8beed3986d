#pragma once
// Which other programs have a serial device open, as far as /proc lets us
// see (another user's descriptors are hidden from all but root; the lock
// table is not), and how to keep ModemManager away from a device. Windows
// tells none of it: there no process is ever found, a busy port's note says
// who holds it is "not known on this system", and a port this program opened
// is shared with none (the open is exclusive).
#include <string>
#include <string_view>
#include <vector>

#include "serial/PortInfo.h"

namespace dtu {

struct TPortHolder {
  int Pid = 0;
  std::string Name;  // the process's command name (/proc/PID/comm)
  bool operator==(const TPortHolder&) const = default;
};

struct TProcView {
  std::string Root = "/proc";
  int SelfPid = 0;  // left out of every answer; 0: this process
};

struct THolderSearch {
  std::vector<TPortHolder> Holders;  // in order of process id
  bool Complete = true;  // false when some process's descriptors could not be read
};

// The processes, this one excepted, that have the file `path` leads to open
// or locked (flock, from the lock table). An unreadable process counts as
// not holding it.
THolderSearch FindPortHolders(const std::string& path, const TProcView& proc = {});

// Whether a process of that command name runs.
bool ProcessRuns(std::string_view name, const TProcView& proc = {});

// "ModemManager (pid 812), minicom (pid 4242)".
std::string HolderList(const std::vector<TPortHolder>& holders);

inline constexpr std::string_view kModemManager = "ModemManager";

// A command, ready to copy into a shell, that adds a udev rule marking the
// device's kind (by its USB vendor and product ids, or else its tty name)
// with ID_MM_DEVICE_IGNORE, and applies it; introduced by what it is for.
std::string ModemManagerRuleLine(const TPortInfo& device);

// The lines that explain a busy device: who holds it and, when that is
// ModemManager or could be, how to make it leave such devices alone.
// `lead` opens the first line ("/dev/ttyUSB0: in use by another program").
std::vector<std::string> BusyNotes(const std::string& lead, const TPortInfo& device,
                                   const TProcView& proc = {});

// After a successful open: a line naming the other programs that also have
// the device open (none when there are none), and the ModemManager rule when
// one of them is ModemManager, or when ModemManager runs, the device is a
// USB one that udev does not already keep from it, and not every process
// could be looked at.
std::vector<std::string> SharedPortNotes(const TPortInfo& device, const TProcView& proc = {});

}  // namespace dtu
