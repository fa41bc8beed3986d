#pragma once
// The devices a station watches: what is plugged in now, and each device
// that appears or goes, told on the main loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/MainThread.h"

namespace dtu::cli {

struct TDevice {
  std::string Path;  // what to open
  std::string ById;  // its stable name under /dev/serial/by-id; empty when it has none
};

class IDeviceSource {
 public:
  virtual ~IDeviceSource() = default;
  // Starts watching. Empty when it watches, else why it cannot; `present`
  // then holds the devices there now (no event is told for them).
  virtual std::string Start(std::vector<TDevice>& present) = 0;

  std::function<void(const TDevice& device)> OnAppeared;
  std::function<void(const TDevice& device)> OnGone;
  // The same device with a new description (a by-id link made a moment later).
  std::function<void(const TDevice& device)> OnChanged;
  // The watched folder went away or another took its path (`why` names it):
  // nothing is watched any more, and nothing more is told.
  std::function<void(const std::string& why)> OnLost;
};

// The system's serial devices, as 'dtuctl ports' lists them, when `folder`
// is empty; else every symbolic link to a character device and every
// device node in `folder`. With `only`, just the devices of these names
// (COM5; ttyUSB0 or its path): the others are neither present nor told of.
// Events are told on `mainThread`.
std::unique_ptr<IDeviceSource> MakeDeviceSource(IMainThread& mainThread, const std::string& folder,
                                                const std::vector<std::string>& only = {});

}  // namespace dtu::cli
