/*
 * Implements the wake event on Linux as a non-blocking eventfd. Set adds one to its counter, Clear
 * reads the counter back to zero, and Wait and IsSet poll it for readability. Other threads can
 * poll the same descriptor through FdOf.
 */
#include "serial/WakeEvent.h"

#include "serial/posix/WakeFd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace dtu {

TWakeEvent::TWakeEvent() {
  // EFD_NONBLOCK lets Clear on an unset event return at once with EAGAIN instead of blocking.
  native_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (native_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

TWakeEvent::~TWakeEvent() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
}

void TWakeEvent::Set() {
  const std::uint64_t one = 1;
  // Only fails when the counter would overflow, i.e. it is set already.
  while (::write(FdOf(*this), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TWakeEvent::Clear() {
  std::uint64_t count = 0;
  // Without EFD_SEMAPHORE one read returns the whole counter and resets it, so several Sets are
  // undone by a single Clear.
  while (::read(FdOf(*this), &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool TWakeEvent::Wait(std::uint32_t ms) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Rounding up keeps 0.4 ms left from becoming 0, which would skip the last poll.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // At the deadline a last zero-time check decides the result, so Wait(0) behaves as IsSet.
    if (left <= 0) return IsSet();
    pollfd p{FdOf(*this), POLLIN, 0};
    // A uint32 ms value can exceed int, so each poll is capped at 60 s, and a timed-out poll loops
    // to recompute what is left.
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (r > 0 || (r < 0 && errno != EINTR)) return true;
  }
}

bool TWakeEvent::IsSet() const {
  pollfd p{FdOf(*this), POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return r > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace dtu
