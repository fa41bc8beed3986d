#pragma once
// An event a worker can wait on together with the port: an eventfd that
// poll() watches on Linux, a manual-reset event for WaitForMultipleObjects on
// Windows.
#include <cstdint>

namespace dtu {

class TWakeEvent {
 public:
  // Throws std::system_error when the system cannot make it.
  TWakeEvent();
  ~TWakeEvent();
  TWakeEvent(const TWakeEvent&) = delete;
  TWakeEvent& operator=(const TWakeEvent&) = delete;

  // What the system waits on: the eventfd, or the event's HANDLE.
  std::intptr_t Native() const { return native_; }
  void Set();           // safe from any thread; stays set until Clear
  void Clear();         // consumes the pending sets
  bool IsSet() const;   // without waiting
  // Waits up to `ms` milliseconds for the event; false only when the time
  // ran out (a failed wait has nothing to wait for and returns true).
  bool Wait(std::uint32_t ms) const;

 private:
  std::intptr_t native_ = -1;
};

}  // namespace dtu
