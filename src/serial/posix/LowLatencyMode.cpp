/*
 * Switches the serial driver's low-latency flag through TIOCGSERIAL and TIOCSSERIAL, returning the
 * flag's previous state, or nullopt for a negative descriptor or a refused ioctl.
 */
#include "serial/LowLatencyMode.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace dtu {

namespace {

bool Ioctl(int fd, unsigned long request, serial_struct* s) {
  int r;
  while ((r = ::ioctl(fd, request, s)) < 0 && errno == EINTR) {
  }
  return r == 0;
}

}  // namespace

std::optional<bool> SwitchLowLatencyMode(TPortHandle port, bool on) {
  const int fd = static_cast<int>(port);
  serial_struct s{};
  if (fd < 0 || !Ioctl(fd, TIOCGSERIAL, &s)) return std::nullopt;
  const bool before = (s.flags & ASYNC_LOW_LATENCY) != 0;
  // Already as asked: nothing is written, so a driver that refuses TIOCSSERIAL still reports the
  // state.
  if (before == on) return before;
  if (on) {
    s.flags |= ASYNC_LOW_LATENCY;
  } else {
    s.flags &= ~ASYNC_LOW_LATENCY;
  }
  if (!Ioctl(fd, TIOCSSERIAL, &s)) return std::nullopt;
  return before;
}

}  // namespace dtu
