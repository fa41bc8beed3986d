// The device source on the port watcher: the system's serial devices, or the
// devices in one folder, as the watcher reports them.
#include <algorithm>
#include <map>

#include "cli/DeviceSource.h"
#include "cli/SystemNames.h"
#include "support/TextHelpers.h"
#include "serial/PortWatcher.h"

namespace dtu::cli {
namespace {

TDevice DeviceOf(const TPortInfo& port) { return {port.Path, port.ById}; }

// The same device: a path that now leads elsewhere is another one.
bool SameDevice(const TPortInfo& a, const TPortInfo& b) { return a.Target == b.Target && a.DevNumber == b.DevNumber; }

// Passes on the watcher's reports for the taken ports only. It keeps each one's last report by
// path, so a change at a path can be told apart as the same device updated or another device now
// there.
class TWatchedDevices final : public IDeviceSource {
 public:
  TWatchedDevices(IMainThread& mainThread, const std::string& folder, const std::vector<std::string>& only)
      : watcher_(mainThread, Setup(folder)), only_(only) {
    watcher_.OnChange = [this](const std::vector<TPortEvent>& changes) { Changed(changes); };
    watcher_.OnLost = [this](const std::string& why) {
      if (OnLost) OnLost(why);
    };
  }

  // Returns the watcher's error, or empty with `present` refilled with the taken ports; seeding
  // the known map here gives later changes something to compare with.
  std::string Start(std::vector<TDevice>& present) override {
    if (!watcher_.Start()) return watcher_.Error();
    present.clear();
    for (const TPortInfo& port : watcher_.Ports()) {
      if (!Taken(port)) continue;
      known_[port.Path] = port;
      present.push_back(DeviceOf(port));
    }
    return {};
  }

 private:
  // Only the folder is set; an empty one leaves the watcher on the system's devices.
  static TWatchSetup Setup(const std::string& folder) {
    TWatchSetup setup;
    setup.Folder = folder;
    return setup;
  }

  // One of the ports asked for, by name (COM5 as com5 too) or path.
  bool Taken(const TPortInfo& port) const {
    // No names given: every port is taken.
    if (only_.empty()) return true;
    return std::any_of(only_.begin(), only_.end(), [&port](const std::string& name) {
      // A name matches the port's own name with ASCII case ignored, its full path, or its path
      // without the device prefix: "ttyUSB0" matches "/dev/ttyUSB0".
      return (!port.Name.empty() && SameTextAscii(name, port.Name)) || name == port.Path ||
             std::string(DevicePrefix()) + name == port.Path;
    });
  }

  void Changed(const std::vector<TPortEvent>& changes) {
    for (const TPortEvent& change : changes) {
      const TPortInfo& port = change.Port;
      if (!Taken(port)) continue;
      switch (change.Change) {
        case TPortChange::Gone:
          // Erased even when never known; the callback still gets the device.
          known_.erase(port.Path);
          if (OnGone) OnGone(DeviceOf(port));
          break;
        case TPortChange::Appeared:
          known_[port.Path] = port;
          if (OnAppeared) OnAppeared(DeviceOf(port));
          break;
        case TPortChange::Changed: {
          const auto before = known_.find(port.Path);
          // A path seen before whose target or device number differs is reported as the old device
          // gone and the new one appeared. A path not known before, or the same device, gets
          // OnChanged instead.
          const bool another = before != known_.end() && !SameDevice(before->second, port);
          if (another && OnGone) OnGone(DeviceOf(before->second));
          known_[port.Path] = port;
          if (another) {
            if (OnAppeared) OnAppeared(DeviceOf(port));
          } else if (OnChanged) {
            OnChanged(DeviceOf(port));
          }
          break;
        }
      }
    }
  }

  TPortWatcher watcher_;
  const std::vector<std::string> only_;
  std::map<std::string, TPortInfo> known_;  // by path, as last reported
};

}  // namespace

std::unique_ptr<IDeviceSource> MakeDeviceSource(IMainThread& mainThread, const std::string& folder,
                                                const std::vector<std::string>& only) {
  return std::make_unique<TWatchedDevices>(mainThread, folder, only);
}

}  // namespace dtu::cli
