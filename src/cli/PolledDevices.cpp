// The device source as a scan of the folders every 200 ms on the main loop:
// a plain stand-in, kept to this one file, for a watcher that is told of
// changes by the system.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <tuple>

#include "cli/DeviceSource.h"
#include "serial/PortList.h"

namespace dtu::cli {
namespace {

constexpr int kScanIntervalMs = 200;
const char kByIdFolder[] = "/dev/serial/by-id";

// A device as one scan saw it. A link made anew, or one that leads to
// another device, is another device even under the same path.
struct TSeen {
  TDevice Device;
  std::tuple<dev_t, ino_t, long, long> Identity;
};

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// Where each by-id link leads, by the device's real path.
std::map<std::string, std::string> ByIdLinks() {
  std::map<std::string, std::string> links;
  for (const std::string& name : FolderEntries(kByIdFolder)) {
    const std::string link = std::string(kByIdFolder) + "/" + name;
    if (const std::string real = RealPath(link); !real.empty()) links.emplace(real, link);
  }
  return links;
}

// `path` when it is a character device or a link to one.
bool Describe(const std::string& path, const std::map<std::string, std::string>& byId, TSeen& seen) {
  struct stat link {};
  struct stat device {};
  if (::lstat(path.c_str(), &link) != 0 || ::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
    return false;
  seen.Device.Path = path;
  const auto id = byId.find(RealPath(path));
  seen.Device.ById = id != byId.end() ? id->second : std::string();
  seen.Identity = {device.st_rdev, link.st_ino, static_cast<long>(link.st_ctim.tv_sec), link.st_ctim.tv_nsec};
  return true;
}

class TPolledDevices final : public IDeviceSource {
 public:
  TPolledDevices(ITimerFactory& timers, std::string folder) : folder_(std::move(folder)), timer_(timers.CreateTimer()) {
    timer_->SetInterval(kScanIntervalMs);
    timer_->OnTimeout = [this] { Rescan(); };
  }

  std::string Start(std::vector<TDevice>& present) override {
    if (!folder_.empty()) {
      struct stat info {};
      if (::stat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return folder_ + " is no folder";
    }
    seen_ = Scan();
    present.clear();
    for (const TSeen& s : seen_) present.push_back(s.Device);
    timer_->Start();
    return {};
  }

 private:
  std::vector<TSeen> Scan() const {
    const std::map<std::string, std::string> byId = ByIdLinks();
    std::vector<std::string> paths;
    if (folder_.empty()) {
      for (const std::string& name : EnumSerialPorts()) paths.push_back("/dev/" + name);
    } else {
      for (const std::string& name : FolderEntries(folder_)) paths.push_back(folder_ + "/" + name);
    }
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    std::vector<TSeen> seen;
    for (const std::string& path : paths) {
      TSeen s;
      if (Describe(path, byId, s)) seen.push_back(std::move(s));
    }
    return seen;
  }

  void Rescan() {
    std::vector<TSeen> now = Scan();
    const auto find = [](const std::vector<TSeen>& list, const std::string& path) {
      return std::find_if(list.begin(), list.end(), [&path](const TSeen& s) { return s.Device.Path == path; });
    };
    std::vector<TSeen> before = std::move(seen_);
    seen_ = now;
    for (const TSeen& old : before) {
      const auto still = find(now, old.Device.Path);
      if ((still == now.end() || still->Identity != old.Identity) && OnGone) OnGone(old.Device);
    }
    for (const TSeen& current : now) {
      const auto was = find(before, current.Device.Path);
      if (was == before.end() || was->Identity != current.Identity) {
        if (OnAppeared) OnAppeared(current.Device);
      } else if (was->Device.ById != current.Device.ById && OnChanged) {
        OnChanged(current.Device);
      }
    }
  }

  const std::string folder_;
  std::unique_ptr<ITimer> timer_;
  std::vector<TSeen> seen_;
};

}  // namespace

std::unique_ptr<IDeviceSource> MakeDeviceSource(IMainThread&, ITimerFactory& timers, const std::string& folder) {
  // The scan runs from a timer of the main thread, so its events are told there.
  return std::make_unique<TPolledDevices>(timers, folder);
}

}  // namespace dtu::cli
