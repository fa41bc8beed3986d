#include "session/PortReconnect.h"

#include <filesystem>

#include "serial/CommControl.h"
#include "serial/PortDiscovery.h"

namespace dtu {
namespace {

// A device that is there but will not open yet (udev still setting its
// group, a prober holding it) is tried again after this long.
constexpr int kRetryMs = 1000;

}  // namespace

TDeviceIdentity IdentifyDevice(const std::string& path, const TDeviceRoots& roots) {
  const TPortInfo info = DescribePath(path, roots);
  TDeviceIdentity id;
  id.Path = path;
  id.ById = info.ById;
  id.System = !info.Name.empty();
  if (info.IsUsb() && !info.SerialNumber.empty()) {
    id.VendorId = info.VendorId;
    id.ProductId = info.ProductId;
    id.SerialNumber = info.SerialNumber;
  }
  return id;
}

bool IsSameDevice(const TDeviceIdentity& id, const TPortInfo& port) {
  if (!id.ById.empty()) return port.ById == id.ById;
  if (!id.SerialNumber.empty())
    return port.VendorId == id.VendorId && port.ProductId == id.ProductId && port.SerialNumber == id.SerialNumber;
  return port.Path == id.Path;
}

TPortReconnect::TPortReconnect(IMainThread& mainThread, ITimerFactory& timers, TCommControl& control, IDialogLog& log)
    : mainThread_(mainThread), control_(control), log_(log), deadline_(timers.CreateTimer()), retry_(timers.CreateTimer()) {
  deadline_->SetSingleShot(true);
  deadline_->OnTimeout = [this] {
    if (!waiting_) return;
    log_.LogError(identity_.Path + ": the device did not come back within " + std::to_string(WaitSeconds) + " s");
    End();
    if (OnGaveUp) OnGaveUp();
  };
  retry_->SetSingleShot(true);
  retry_->SetInterval(kRetryMs);
  retry_->OnTimeout = [this] { LookForDevice(); };
}

TPortReconnect::~TPortReconnect() {
  watcher_.reset();
  deadline_->OnTimeout = nullptr;
  retry_->OnTimeout = nullptr;
}

void TPortReconnect::Remember(const std::string& devicePath) {
  identity_ = IdentifyDevice(devicePath, Roots);
  portName_ = control_.Line.Port;
  remembered_ = true;
}

bool TPortReconnect::Begin() {
  if (WaitSeconds <= 0 || !remembered_ || waiting_) return false;
  waiting_ = true;
  if (OnWaitBegins) OnWaitBegins();
  log_.LogInfo(identity_.Path + ": waiting up to " + std::to_string(WaitSeconds) +
               " s for the device to come back; closing the port stops the wait");
  deadline_->SetInterval(WaitSeconds * 1000);
  deadline_->Start();

  TWatchSetup setup;
  setup.Roots = Roots;
  if (!identity_.System) setup.Folder = std::filesystem::path(identity_.Path).parent_path().string();
  watcher_ = std::make_unique<TPortWatcher>(mainThread_, setup);
  watcher_->OnChange = [this](const std::vector<TPortEvent>&) { LookForDevice(); };
  // The folder went: no watch tells when it is back, so the device is looked for every second.
  watcher_->OnLost = [this](const std::string&) { LookForDevice(); };
  // Without a watch (the folder went too), the device is looked for every second.
  if (!watcher_->Start()) retry_->Start();
  return true;
}

void TPortReconnect::Cancel() {
  if (waiting_) End();
}

void TPortReconnect::End() {
  waiting_ = false;
  deadline_->Stop();
  retry_->Stop();
  // Not destroyed here: this may run inside the watcher's own report.
  if (watcher_) watcher_->Stop();
}

void TPortReconnect::LookForDevice() {
  if (!waiting_) return;
  TWatchSetup setup = watcher_ ? watcher_->Setup() : TWatchSetup{};
  for (const TPortInfo& port : ScanWatched(setup)) {
    if (IsSameDevice(identity_, port)) {
      Reopen(port);
      return;
    }
  }
  if (watcher_ && !watcher_->Watching()) retry_->Start();
}

void TPortReconnect::Reopen(const TPortInfo& port) {
  // A bare tty name follows the device to its new number; a path that still
  // leads to it (the same link, its by-id name) stays.
  const bool stillNamed = port.Path == identity_.Path || (!identity_.ById.empty() && identity_.Path == identity_.ById);
  std::string name = portName_;
  if (!stillNamed) name = portName_.find('/') == std::string::npos && !port.Name.empty() ? port.Name : port.Path;
  if (name != control_.Line.Port && SelectPort) SelectPort(name);
  if (!control_.OpenComPort()) {
    retry_->Start();
    return;
  }
  const std::string lost = identity_.Path;
  const std::string now = control_.DevicePath();
  log_.LogInfo(lost + (now == lost ? "" : ": the device is back as " + now) +
               (now == lost ? ": the device is back; " : "; ") + "the port is open again with the same settings");
  End();
  Remember(now);
  if (OnReopened) OnReopened();
}

}  // namespace dtu
