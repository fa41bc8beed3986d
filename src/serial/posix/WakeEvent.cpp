#include "serial/FdEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace dtu {

TFdEvent::TFdEvent() {
  fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

TFdEvent::~TFdEvent() {
  if (fd_ >= 0) ::close(fd_);
}

void TFdEvent::Set() {
  const std::uint64_t one = 1;
  // Only fails when the counter would overflow, i.e. it is set already.
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TFdEvent::Clear() {
  std::uint64_t count = 0;
  while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool TFdEvent::IsSet() const {
  pollfd p{fd_, POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return r > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace dtu
