#pragma once
// The thread behind TPortWatcher, one per system: inotify on Linux, a poll
// of the port list at most once a second on Windows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/PortWatcher.h"

namespace dtu {

class TPortWatchWorker {
 public:
  // Called on the worker's thread with the new list and what changed.
  using TPost = std::function<void(std::vector<TPortInfo>, std::vector<TPortEvent>)>;
  // Called on the worker's thread, once, when the watched folder went away or
  // another took its path; the thread then ends and posts nothing more.
  using TLost = std::function<void(std::string why)>;
  // Stops the thread; nothing is posted after.
  virtual ~TPortWatchWorker() = default;
};

// Starts watching what `setup` names; `known` is what the caller's scan
// found. Each settled change is handed to `post` once. Nothing, with
// `error` saying why, when the setup cannot be watched.
std::unique_ptr<TPortWatchWorker> StartPortWatchWorker(TWatchSetup setup, std::vector<TPortInfo> known,
                                                       TPortWatchWorker::TPost post, TPortWatchWorker::TLost lost,
                                                       std::string& error);

}  // namespace dtu
