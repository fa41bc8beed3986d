#pragma once
// Follows serial devices as they appear and go, with inotify on the folders
// where their nodes and links live: /dev (the kernel's devtmpfs makes and
// removes the nodes, udev or not) and /dev/serial/by-id (udev's stable
// names, which come a moment later). sysfs itself cannot be watched; it is
// read again whenever one of those folders changes. A helper thread waits
// on inotify without a time-out, so an idle watcher never wakes; it reports
// each settled change once, as a task on the main thread.
//
// Instead of the system's devices it can watch one folder: every symbolic
// link to a character device and every device node in it (test rigs with
// fixed links, the tests' links to dtusim terminals). The folders where the
// links lead (/dev/pts) are watched too, so a link whose device went away
// counts as gone. That folder itself is followed too: removed, moved away,
// or another folder in its place (told apart by device and inode), it is
// lost, and the watch ends with OnLost rather than go on watching nothing.
//
// Windows offers a program without a window no such notice: there the helper
// thread reads the registry's port list at most once a second and describes
// the ports again when the list changed. A folder cannot be watched there.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "serial/PortInfo.h"
#include "support/MainThread.h"

namespace dtu {

class TPortWatchWorker;

struct TWatchSetup {
  std::string Folder;  // empty: the system's serial devices, as DiscoverSerialPorts lists them
  TDeviceRoots Roots;
};

enum class TPortChange : std::uint8_t { Appeared, Gone, Changed };

struct TPortEvent {
  TPortChange Change = TPortChange::Appeared;
  TPortInfo Port;  // for Gone, as it was last seen
};

// What the setup watches exists now: DiscoverSerialPorts or ListFolderDevices.
std::vector<TPortInfo> ScanWatched(const TWatchSetup& setup);

// The changes from `before` to `after`, ports told apart by Path: first
// those gone, then those whose description changed (a by-id link made
// later), then those that appeared, each in the order of their list. A path
// in `replaced` that is in both lists is another device under the same name
// (removed and made again): it is reported gone and appeared.
std::vector<TPortEvent> DiffPorts(const std::vector<TPortInfo>& before, const std::vector<TPortInfo>& after,
                                  const std::set<std::string>& replaced = {});

class TPortWatcher {
 public:
  TPortWatcher(IMainThread& mainThread, TWatchSetup setup);
  // Stops the thread; changes it reported that have not reached the main
  // thread yet are dropped.
  ~TPortWatcher();
  TPortWatcher(const TPortWatcher&) = delete;
  TPortWatcher& operator=(const TPortWatcher&) = delete;

  // Scans once (Ports() then holds what exists, without events for it) and
  // starts watching. False when the folders cannot be watched (Error() says
  // why); Ports() then holds the one scan.
  bool Start();
  void Stop();
  bool Watching() const { return worker_ != nullptr; }
  const std::string& Error() const { return error_; }
  const TWatchSetup& Setup() const { return setup_; }

  // Main thread: the list as of the last change delivered.
  const std::vector<TPortInfo>& Ports() const { return ports_; }

  // Main thread, after Ports() took the new list: what changed.
  std::function<void(const std::vector<TPortEvent>& changes)> OnChange;
  // Main thread: the watched folder is lost (`why` names it and what became
  // of it). The watch has stopped: Watching() is false, Error() is `why`.
  std::function<void(const std::string& why)> OnLost;

 private:
  void Deliver(std::uint64_t generation, std::vector<TPortInfo> ports, const std::vector<TPortEvent>& changes);
  void Lose(std::uint64_t generation, const std::string& why);

  IMainThread& mainThread_;
  const TWatchSetup setup_;
  std::shared_ptr<TPortWatcher*> self_;  // tasks hold it weakly: dropped once the watcher is gone
  std::uint64_t generation_ = 0;        // counts starts; a task of an earlier one is stale
  std::vector<TPortInfo> ports_;
  std::string error_;
  std::unique_ptr<TPortWatchWorker> worker_;
};

}  // namespace dtu
