/*
 * Keeps the main thread's view of the watched ports current: one scan at Start, then lists and
 * change events that the worker posts as main-thread tasks. Each task carries the generation of
 * the Start that made it and a weak hold on self_. A task from an earlier start, from after Stop,
 * or from after destruction therefore does nothing.
 */
#include "serial/PortWatcher.h"

#include <map>

#include "serial/PortDiscovery.h"
#include "serial/PortWatchWorker.h"

namespace dtu {

std::vector<TPortInfo> ScanWatched(const TWatchSetup& setup) {
  return setup.Folder.empty() ? DiscoverSerialPorts(setup.Roots) : ListFolderDevices(setup.Folder, setup.Roots);
}

std::vector<TPortEvent> DiffPorts(const std::vector<TPortInfo>& before, const std::vector<TPortInfo>& after,
                                  const std::set<std::string>& replaced) {
  // Keyed by Path. If a list holds one path twice, only its first entry is looked up, though every
  // entry is still walked.
  std::map<std::string, const TPortInfo*> old, now;
  for (const TPortInfo& p : before) old.emplace(p.Path, &p);
  for (const TPortInfo& p : after) now.emplace(p.Path, &p);
  std::vector<TPortEvent> events;
  for (const TPortInfo& p : before)
    if (!now.contains(p.Path) || replaced.contains(p.Path)) events.push_back({TPortChange::Gone, p});
  for (const TPortInfo& p : after)
    if (const auto it = old.find(p.Path);
        it != old.end() && !replaced.contains(p.Path) && !(*it->second == p))
      events.push_back({TPortChange::Changed, p});
  for (const TPortInfo& p : after)
    if (!old.contains(p.Path) || replaced.contains(p.Path)) events.push_back({TPortChange::Appeared, p});
  return events;
}

TPortWatcher::TPortWatcher(IMainThread& mainThread, TWatchSetup setup)
    : mainThread_(mainThread), setup_(std::move(setup)), self_(std::make_shared<TPortWatcher*>(this)) {}

TPortWatcher::~TPortWatcher() {
  Stop();
  self_.reset();
}

bool TPortWatcher::Start() {
  Stop();
  error_.clear();
  ports_ = ScanWatched(setup_);
  // On a fresh watcher, Stop makes the generation 1 and this line makes it 2. The next Stop makes
  // it 3, and tasks tagged 2 are then dropped.
  const std::uint64_t generation = ++generation_;
  // Runs on the worker thread. Using this there for mainThread_ holds because the worker, and with
  // it its thread, is destroyed before the watcher is.
  auto post = [this, weak = std::weak_ptr<TPortWatcher*>(self_), generation](std::vector<TPortInfo> ports,
                                                                                 std::vector<TPortEvent> changes) {
    mainThread_.Post([weak, generation, ports = std::move(ports), changes = std::move(changes)]() mutable {
      if (auto watcher = weak.lock()) (*watcher)->Deliver(generation, std::move(ports), changes);
    });
  };
  auto lost = [this, weak = std::weak_ptr<TPortWatcher*>(self_), generation](std::string why) {
    mainThread_.Post([weak, generation, why = std::move(why)] {
      if (auto watcher = weak.lock()) (*watcher)->Lose(generation, why);
    });
  };
  worker_ = StartPortWatchWorker(setup_, ports_, std::move(post), std::move(lost), error_);
  return worker_ != nullptr;
}

void TPortWatcher::Stop() {
  worker_.reset();
  ++generation_;
}

void TPortWatcher::Deliver(std::uint64_t generation, std::vector<TPortInfo> ports,
                           const std::vector<TPortEvent>& changes) {
  if (generation != generation_ || !worker_) return;
  ports_ = std::move(ports);
  // The handler is copied before the call, so it may replace OnChange while it runs.
  if (auto handler = OnChange) handler(changes);
}

void TPortWatcher::Lose(std::uint64_t generation, const std::string& why) {
  if (generation != generation_ || !worker_) return;
  // Stop leaves error_ alone, so setting it afterwards keeps why.
  Stop();
  error_ = why;
  if (auto handler = OnLost) handler(why);
}

}  // namespace dtu
