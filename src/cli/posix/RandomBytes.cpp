/*
 * Fills a buffer with the system's random bytes through getrandom, or from /dev/urandom on kernels
 * without it; each returns empty on success or the reason it failed.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstring>

#include "cli/RecordId.h"

namespace dtu::cli {
namespace {

// Before getrandom (Linux 3.17) there was only the device.
std::string FromDevice(unsigned char* bytes, std::size_t count) {
  const int file = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::string("cannot open /dev/urandom: ") + std::strerror(errno);
  std::string why;
  // Short reads go on from where they stopped, an interrupted read is retried, and end of file is
  // an error.
  for (std::size_t got = 0; got < count && why.empty();) {
    const ssize_t n = ::read(file, bytes + got, count - got);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (n == 0) why = "/dev/urandom gave no bytes";
    else if (errno != EINTR) why = std::string("cannot read /dev/urandom: ") + std::strerror(errno);
  }
  ::close(file);
  return why;
}

}  // namespace

std::string SystemRandomBytes(unsigned char* bytes, std::size_t count) {
  for (std::size_t got = 0; got < count;) {
    const ssize_t n = ::getrandom(bytes + got, count - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == ENOSYS) {
      // Only the bytes still wanted come from the device; those getrandom already gave are kept.
      return FromDevice(bytes + got, count - got);
    } else if (n < 0 && errno != EINTR) {
      return std::string("the system gave no random bytes: ") + std::strerror(errno);
    }
  }
  return {};
}

}  // namespace dtu::cli
