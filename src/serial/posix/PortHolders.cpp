/*
 * Finds the processes that hold a device node open or flock it by reading a proc-style tree under
 * proc.Root, and turns the result into note lines. FindPortHolders merges lock-table pids with
 * pids whose fd folders hold a descriptor to the same device. It drops its own pid and marks the
 * search incomplete when an fd folder cannot be read. BusyNotes and SharedPortNotes add a
 * ModemManager rule line when it is a holder. They also add it when it could be hidden: the search
 * saw too little, the device is USB, udev does not mark it ignored and a process of that name
 * runs.
 */
#include "serial/PortHolders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace dtu {
namespace {

// A nonzero SelfPid in the view stands for this process; 0 takes the real pid.
int SelfPid(const TProcView& proc) { return proc.SelfPid != 0 ? proc.SelfPid : static_cast<int>(::getpid()); }

// The numeric entries of the proc folder.
std::vector<int> ProcessIds(const std::string& root) {
  std::vector<int> pids;
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return pids;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    int pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Only names that are wholly digits and positive count, so "self" or "12a" are skipped.
    if (ec == std::errc() && end == name.data() + name.size() && pid > 0) pids.push_back(pid);
  }
  ::closedir(dir);
  // Sorted so that holder lists come out in pid order.
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::string CommandName(const std::string& root, int pid) {
  std::ifstream in(root + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  // Only the first line is read, with control characters shown as '?'; an unreadable or empty name
  // becomes "?".
  return name.empty() ? "?" : name;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  // Character nodes count as one when their device numbers match, so a second node for the same
  // tty still counts.
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class TFdScan { Holds, DoesNot, Hidden };

TFdScan ScanDescriptors(const std::string& root, int pid, const struct stat& target) {
  const std::string folder = root + "/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  // A process that has ended in the meantime holds nothing; any other failure hides it.
  if (dir == nullptr) return errno == ENOENT || errno == ESRCH ? TFdScan::DoesNot : TFdScan::Hidden;
  TFdScan result = TFdScan::DoesNot;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    // stat follows each fd link to the open file; a descriptor closed in the meantime fails and is
    // skipped.
    if (::stat((folder + "/" + entry->d_name).c_str(), &st) == 0 && SameFile(st, target)) {
      result = TFdScan::Holds;
      break;
    }
  }
  ::closedir(dir);
  return result;
}

// Process ids of the lock table's entries on the file: lines such as
// "1: FLOCK  ADVISORY  WRITE 4242 00:05:1234 0 EOF" (device numbers in hex,
// the inode in decimal; waiting entries carry "->" after the number).
std::vector<int> LockHolders(const std::string& root, const struct stat& target) {
  std::vector<int> pids;
  std::ifstream in(root + "/locks");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pidText, where;
    fields >> number >> kind;
    // A waiting entry has "->" as its second field and shifts the rest, so it is skipped before
    // the remaining fields are read.
    if (kind == "->") continue;  // a waiter does not hold the lock
    fields >> advisory >> mode >> pidText >> where;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    int pid = 0;
    // Lines whose location is not major:minor:inode, or whose pid is not a positive number, are
    // skipped.
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid).ec != std::errc() || pid <= 0) continue;
    // The lock sits on the node's own inode, so this compares st_dev and st_ino rather than
    // st_rdev.
    if (major == ::major(target.st_dev) && minor == ::minor(target.st_dev) && inode == target.st_ino)
      pids.push_back(pid);
  }
  return pids;
}

bool HoldsModemManager(const std::vector<TPortHolder>& holders) {
  return std::any_of(holders.begin(), holders.end(), [](const TPortHolder& h) { return h.Name == kModemManager; });
}

// ModemManager may be the one we cannot see.
bool ModemManagerMayHold(const TPortInfo& device, const TProcView& proc) {
  return device.IsUsb() && !device.ModemManagerIgnores && ProcessRuns(kModemManager, proc);
}

}  // namespace

THolderSearch FindPortHolders(const std::string& path, const TProcView& proc) {
  THolderSearch search;
  struct stat target {};
  // stat follows links; a path that cannot be stat'd yields no holders with Complete as
  // THolderSearch starts it.
  if (::stat(path.c_str(), &target) != 0) return search;
  const int self = SelfPid(proc);
  // Lock holders are not checked against self or fd holders here; the sort, unique and self test
  // below merge them.
  std::vector<int> pids = LockHolders(proc.Root, target);
  for (const int pid : ProcessIds(proc.Root)) {
    if (pid == self) continue;
    switch (ScanDescriptors(proc.Root, pid, target)) {
      case TFdScan::Holds: pids.push_back(pid); break;
      case TFdScan::Hidden: search.Complete = false; break;
      case TFdScan::DoesNot: break;
    }
  }
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  for (const int pid : pids)
    if (pid != self) search.Holders.push_back({pid, CommandName(proc.Root, pid)});
  return search;
}

bool ProcessRuns(std::string_view name, const TProcView& proc) {
  // Reads the comm of every process in turn and stops at the first exact match.
  for (const int pid : ProcessIds(proc.Root))
    if (CommandName(proc.Root, pid) == name) return true;
  return false;
}

std::vector<std::string> BusyNotes(const std::string& lead, const TPortInfo& device, const TProcView& proc) {
  const THolderSearch search = FindPortHolders(device.Path, proc);
  // The lead line gets the holder list appended only when holders were found.
  std::vector<std::string> lines{search.Holders.empty() ? lead : lead + ": " + HolderList(search.Holders)};
  // When nothing was found, or some processes could not be looked at, ModemManager may be among
  // the unseen.
  const bool unseen = search.Holders.empty() || !search.Complete;
  if (HoldsModemManager(search.Holders) || (unseen && ModemManagerMayHold(device, proc)))
    lines.push_back(ModemManagerRuleLine(device));
  return lines;
}

std::vector<std::string> SharedPortNotes(const TPortInfo& device, const TProcView& proc) {
  const THolderSearch search = FindPortHolders(device.Path, proc);
  std::vector<std::string> lines;
  if (!search.Holders.empty()) lines.push_back(device.Path + " is also open in " + HolderList(search.Holders));
  if (HoldsModemManager(search.Holders)) {
    lines.push_back(ModemManagerRuleLine(device));
  } else if (!search.Complete && ModemManagerMayHold(device, proc)) {
    lines.push_back(device.Path + ": ModemManager is running and may be probing it");
    lines.push_back(ModemManagerRuleLine(device));
  }
  return lines;
}

}  // namespace dtu
