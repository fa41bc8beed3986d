#include "serial/PortWatchWorker.h"

#include <thread>

#include "serial/PortDiscovery.h"
#include "serial/PortList.h"
#include "serial/WakeEvent.h"

namespace dtu {
namespace {

// Windows has no notice to wait on that a program without a window can
// use: the registry's port list is read again this often, and the ports
// are described again only when it changed.
constexpr std::uint32_t kPollMs = 1000;

std::vector<std::string> NamesOf(const std::vector<TPortInfo>& ports) {
  std::vector<std::string> names;
  for (const TPortInfo& port : ports) names.push_back(port.Name);
  return names;
}

class TPollWorker final : public TPortWatchWorker {
 public:
  TPollWorker(TWatchSetup setup, std::vector<TPortInfo> known, TPost post)
      : setup_(std::move(setup)), known_(std::move(known)), post_(std::move(post)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TPollWorker() override {
    stop_.Set();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    // The scan the caller made may be older than this thread: one more settles it.
    Rescan();
    while (!stop_.Wait(kPollMs)) {
      if (EnumSerialPorts() != NamesOf(known_)) Rescan();
    }
  }

  void Rescan() {
    std::vector<TPortInfo> now = ScanWatched(setup_);
    std::vector<TPortEvent> changes = DiffPorts(known_, now);
    if (changes.empty()) return;
    known_ = now;
    post_(std::move(now), std::move(changes));
  }

  const TWatchSetup setup_;
  std::vector<TPortInfo> known_;
  TPost post_;
  TWakeEvent stop_;
  std::thread thread_;  // last: runs on everything above
};

}  // namespace

std::unique_ptr<TPortWatchWorker> StartPortWatchWorker(TWatchSetup setup, std::vector<TPortInfo> known,
                                                       TPortWatchWorker::TPost post, TPortWatchWorker::TLost,
                                                       std::string& error) {
  // Only the registry's list is watched here: no folder, so none is lost.
  if (!setup.Folder.empty()) {
    error = "cannot watch " + setup.Folder + ": folders of device links exist on Linux only";
    return nullptr;
  }
  return std::make_unique<TPollWorker>(std::move(setup), std::move(known), std::move(post));
}

}  // namespace dtu
