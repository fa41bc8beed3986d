#include "serial/PortWatcher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "serial/PortDiscovery.h"
#include "serial/PortWatchWorker.h"
#include "serial/WakeEvent.h"
#include "serial/posix/WakeFd.h"

namespace dtu {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events this close together are one change (a node, then its by-id link
// and permissions); a change is reported at most this long after it began.
constexpr int kSettleMs = 30;
constexpr int kMaxSettleMs = 250;

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The folders to watch for the setup as things are now.
std::set<std::string> FoldersToWatch(const TWatchSetup& setup) {
  std::set<std::string> folders;
  if (setup.Folder.empty()) {
    folders.insert(setup.Roots.Dev);
    // Until udev has made /dev/serial/by-id, its nearest existing parent
    // tells when it comes.
    fs::path byId(setup.Roots.ById);
    while (!byId.empty() && !IsFolder(byId) && byId.has_relative_path()) byId = byId.parent_path();
    if (!byId.empty() && IsFolder(byId)) folders.insert(byId.string());
    return folders;
  }
  folders.insert(setup.Folder);
  std::error_code ec;
  for (fs::directory_iterator it(setup.Folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code link;
    if (!it->is_symlink(link)) continue;
    fs::path target = fs::read_symlink(it->path(), link);
    if (link) continue;
    if (target.is_relative()) target = it->path().parent_path() / target;
    const fs::path where = fs::weakly_canonical(target, link).parent_path();
    if (!link && IsFolder(where)) folders.insert(where.string());
  }
  return folders;
}

std::string Lexical(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// The folders above `folder`, each with the names in it that lead down to
// `folder`, on its path as given and on the path its links lead along: a
// change of such a name (the folder or one above removed, moved, another put
// in its place, a link led elsewhere) is told only there.
std::map<std::string, std::set<std::string>> NamesAbove(const std::string& folder) {
  std::map<std::string, std::set<std::string>> above;
  std::error_code absolute, canonical;
  const fs::path given = fs::absolute(folder, absolute).lexically_normal();
  const fs::path real = fs::canonical(folder, canonical);
  for (fs::path path : {absolute ? fs::path() : given, canonical ? fs::path() : real}) {
    if (!path.has_filename()) path = path.parent_path();
    for (; path.has_filename(); path = path.parent_path())
      above[path.parent_path().string()].insert(path.filename().string());
  }
  return above;
}

struct TFolderIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFolderIdentity&) const = default;
};

// Empty when `folder` is still the folder of `id`, else what became of it.
std::string FolderChange(const std::string& folder, const TFolderIdentity& id) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return "the watched folder " + folder + " is no longer there (" + std::strerror(errno) + ")";
  if (TFolderIdentity{st.st_dev, st.st_ino} == id) return {};
  if (!S_ISDIR(st.st_mode)) return "the watched folder " + folder + " was replaced by a file that is no folder";
  return "the watched folder " + folder + " was replaced by another folder";
}

// Which file a port's path is now: the entry itself (a link's inode and
// change time, a node's inode) and the device it leads to. Made again under
// the same name, an entry is another file even where the scan reads the
// same.
struct TFileIdentity {
  ino_t Entry = 0;
  std::int64_t LinkChanged = 0;
  dev_t Device = 0;
  bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOf(const std::string& path) {
  TFileIdentity id;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    id.Entry = st.st_ino;
    if (S_ISLNK(st.st_mode)) id.LinkChanged = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  }
  if (::stat(path.c_str(), &st) == 0) id.Device = st.st_rdev;
  return id;
}

// Where a link leads, as a path to compare with the names inotify reports.
std::string TargetPath(const TPortInfo& port) {
  if (port.Target.empty()) return {};
  fs::path target(port.Target);
  if (target.is_relative()) target = fs::path(port.Path).parent_path() / target;
  return target.lexically_normal().string();
}

}  // namespace

// The helper thread: waits on inotify, lets a change settle, scans again and
// posts what differs.
class TInotifyWorker final : public TPortWatchWorker {
 public:
  TInotifyWorker(TWatchSetup setup, std::vector<TPortInfo> known, TPost post, TLost lost)
      : setup_(std::move(setup)), known_(std::move(known)), post_(std::move(post)), lost_(std::move(lost)) {}

  ~TInotifyWorker() override {
    stop_.Set();
    if (thread_.joinable()) thread_.join();
    if (inotify_ >= 0) ::close(inotify_);
  }

  // False with `error` when inotify cannot watch the setup's main folder.
  bool Begin(std::string& error) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
      error = std::string("inotify: ") + std::strerror(errno);
      return false;
    }
    const std::string& main = setup_.Folder.empty() ? setup_.Roots.Dev : setup_.Folder;
    const int wd = ::inotify_add_watch(inotify_, main.c_str(), kWatchMask);
    if (wd < 0) {
      error = "cannot watch " + main + ": " + std::strerror(errno);
      return false;
    }
    watched_.insert(main);
    folderOf_[wd] = main;
    if (!setup_.Folder.empty()) {
      // Known from here on by device and inode: another folder under its name is not it.
      struct stat st {};
      if (::stat(main.c_str(), &st) != 0) {
        error = "cannot watch " + main + ": " + std::strerror(errno);
        return false;
      }
      folder_ = {st.st_dev, st.st_ino};
      folderWd_ = wd;
      // Best effort: a folder above that cannot be read is not watched, its change seen at the next scan.
      for (const auto& [above, names] : NamesAbove(main))
        if (const int aboveWd = ::inotify_add_watch(inotify_, above.c_str(), kWatchMask); aboveWd >= 0)
          nameIn_[aboveWd].insert(names.begin(), names.end());
    }
    for (const TPortInfo& port : known_) identities_[port.Path] = IdentityOf(port.Path);
    UpdateWatches();
    // The scan the caller made may predate the watches: one more settles it.
    thread_ = std::thread([this] { Run(); });
    return true;
  }

 private:
  void Run() {
    pthread_setname_np(pthread_self(), "dtu-portwatch");
    if (!Rescan()) return;
    while (WaitForEvents(-1)) {
      // Nothing is left to settle: what was in the folder is not there any more.
      if (!lostWhy_.empty()) return lost_(lostWhy_);
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxSettleMs);
      while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const int wait = static_cast<int>(std::min<long long>(kSettleMs, left.count()));
        if (stop_.IsSet()) return;
        if (!WaitForEvents(wait)) {
          if (stop_.IsSet()) return;
          break;  // quiet for the settle time
        }
      }
      UpdateWatches();
      if (!Rescan()) return;
    }
  }

  // Waits up to `ms` (-1: for ever) for an event that matters and drains
  // inotify. False on a time-out or when stopped; with `ms`, also when only
  // events of no matter came.
  bool WaitForEvents(int ms) {
    while (true) {
      pollfd fds[2] = {{inotify_, POLLIN, 0}, {FdOf(stop_), POLLIN, 0}};
      int r;
      while ((r = ::poll(fds, 2, ms)) < 0 && errno == EINTR) {
      }
      if (r <= 0 || (fds[1].revents & POLLIN) != 0) return false;
      if (Drain()) return true;
      if (ms >= 0) return false;
    }
  }

  // True when an event matters: one in a watched folder, or one of the
  // watched folder's name in a folder above it.
  bool Drain() {
    bool matters = false;
    alignas(inotify_event) char buffer[4096];
    while (true) {
      const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
      if (n <= 0) return matters;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (folderWd_ >= 0 && event->wd == folderWd_) NoteFolderEvent(event->mask);
        if (const auto above = nameIn_.find(event->wd); above != nameIn_.end()) {
          if ((event->len > 0 && above->second.contains(event->name)) || (event->mask & (IN_IGNORED | IN_MOVE_SELF)) != 0)
            matters = true;
          if (!folderOf_.contains(event->wd)) continue;
        }
        matters = true;
        // A folder that went away loses its watch; it is added again when it comes back.
        if ((event->mask & IN_IGNORED) != 0 && event->wd != folderWd_) forgotten_ = true;
        // A file taken away under a name counts, also when the name is back
        // by the time of the scan: what is there now is another file. (A
        // name made only says what the scan sees anyway.)
        if (event->len > 0 && (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
          if (const auto folder = folderOf_.find(event->wd); folder != folderOf_.end())
            touched_.insert(Lexical(folder->second + "/" + event->name));
        }
      }
    }
  }

  // The watched folder's own events: it is lost for good (a folder made
  // again under its name is another one).
  void NoteFolderEvent(std::uint32_t mask) {
    if (!lostWhy_.empty()) return;
    const std::string& folder = setup_.Folder;
    if ((mask & IN_DELETE_SELF) != 0) lostWhy_ = "the watched folder " + folder + " was removed";
    else if ((mask & IN_MOVE_SELF) != 0) lostWhy_ = "the watched folder " + folder + " was moved or renamed";
    else if ((mask & IN_UNMOUNT) != 0) lostWhy_ = "the file system of the watched folder " + folder + " was unmounted";
    else if ((mask & IN_IGNORED) != 0) lostWhy_ = "the watched folder " + folder + " can no longer be watched";
  }

  void UpdateWatches() {
    if (forgotten_) {
      watched_.clear();  // adding a watch again on a watched folder only gives its number back
      forgotten_ = false;
    }
    for (const std::string& folder : FoldersToWatch(setup_)) {
      if (watched_.contains(folder)) continue;
      if (const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kWatchMask); wd >= 0) {
        watched_.insert(folder);
        folderOf_[wd] = folder;
      }
    }
  }

  // False when the watched folder is lost: told, nothing else.
  bool Rescan() {
    // What happened up to the scan belongs to it, not to the next one.
    Drain();
    std::vector<TPortInfo> now = ScanWatched(setup_);
    // Checked after the scan: a scan of a folder that went meanwhile is not told.
    if (!setup_.Folder.empty()) {
      if (const std::string change = lostWhy_.empty() ? FolderChange(setup_.Folder, folder_) : std::string();
          !change.empty()) {
        Drain();  // the folder's own event, when it went itself, says best what became of it
        if (lostWhy_.empty()) lostWhy_ = change;
      }
      if (!lostWhy_.empty()) {
        lost_(lostWhy_);
        return false;
      }
    }
    std::map<std::string, TFileIdentity> identities;
    std::set<std::string> replaced;
    for (const TPortInfo& port : now) {
      const TFileIdentity id = IdentityOf(port.Path);
      identities[port.Path] = id;
      const auto before = identities_.find(port.Path);
      if ((before != identities_.end() && !(before->second == id)) || touched_.contains(Lexical(port.Path)) ||
          touched_.contains(TargetPath(port)))
        replaced.insert(port.Path);
    }
    touched_.clear();
    identities_ = std::move(identities);
    std::vector<TPortEvent> changes = DiffPorts(known_, now, replaced);
    if (changes.empty()) return true;
    known_ = now;
    post_(std::move(now), std::move(changes));
    return true;
  }

  const TWatchSetup setup_;
  std::vector<TPortInfo> known_;
  TPost post_;
  TLost lost_;
  int inotify_ = -1;
  std::set<std::string> watched_;
  std::map<int, std::string> folderOf_;  // watch descriptor -> folder
  std::set<std::string> touched_;        // names whose file was taken away since the last scan
  std::map<std::string, TFileIdentity> identities_;  // by path, as last scanned
  bool forgotten_ = false;
  // The watched folder (with a setup of one), as it was at the start.
  TFolderIdentity folder_;
  int folderWd_ = -1;
  std::map<int, std::set<std::string>> nameIn_;  // watch descriptor of a folder above it -> the names leading to it
  std::string lostWhy_;                // set once the watched folder is lost
  TWakeEvent stop_;
  std::thread thread_;  // last: runs on everything above
};

std::unique_ptr<TPortWatchWorker> StartPortWatchWorker(TWatchSetup setup, std::vector<TPortInfo> known,
                                                       TPortWatchWorker::TPost post, TPortWatchWorker::TLost lost,
                                                       std::string& error) {
  auto worker = std::make_unique<TInotifyWorker>(std::move(setup), std::move(known), std::move(post), std::move(lost));
  if (!worker->Begin(error)) return nullptr;
  return worker;
}

}  // namespace dtu
