#include "support/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <optional>

#include "support/RegularFile.h"

namespace dtu {
namespace {

TOutputFileResult Failed(int error) { return {false, error}; }

std::string DirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor of this process that `path` names as an entry of its own
// /proc/<pid>/fd folder (which /dev/stdout and /dev/fd/N lead to).
std::optional<int> OwnDescriptorEntry(const std::string& path) {
  char* dir = ::realpath(DirOf(path).c_str(), nullptr);
  if (dir == nullptr) return std::nullopt;
  const std::string canonical = dir;
  std::free(dir);
  if (canonical != "/proc/" + std::to_string(::getpid()) + "/fd") return std::nullopt;
  const std::string name = BaseOf(path);
  int fd = -1;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
  if (ec != std::errc() || end != name.data() + name.size() || fd < 0) return std::nullopt;
  return fd;
}

// Follows the links from `path` as far as they go: the path reached and, when
// one of the links is an entry of this process's descriptor folder, that
// descriptor. ELOOP after too many links.
struct TResolved {
  std::string path;
  std::optional<int> ownDescriptor;
  int error = 0;
};

TResolved Resolve(const std::string& path) {
  TResolved resolved{path, std::nullopt, 0};
  for (int hop = 0; hop < 40; ++hop) {
    if ((resolved.ownDescriptor = OwnDescriptorEntry(resolved.path))) return resolved;
    struct stat info {};
    if (::lstat(resolved.path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return resolved;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(resolved.path.c_str(), link, sizeof link - 1);
    if (n < 0) return resolved;
    const std::string target(link, static_cast<std::size_t>(n));
    resolved.path = target.starts_with('/') ? target : DirOf(resolved.path) + "/" + target;
  }
  resolved.error = ELOOP;
  return resolved;
}

TOutputFileResult WriteThrough(int fd, std::string_view bytes) {
  if (!WriteAll(fd, bytes)) return Failed(errno);
  return {};
}

// As "> path" would, but without waiting for a FIFO's reader.
TOutputFileResult WriteInto(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed(errno);
  // Once open, a slow reader is waited for like any writer's.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int error = WriteAll(fd, bytes) ? 0 : errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error == 0 ? TOutputFileResult{} : Failed(error);
}

TOutputFileResult Replace(const std::string& target, std::string_view bytes, std::optional<std::uint32_t> keepMode) {
  const TFileFailure failure = ReplaceFile(target, bytes, keepMode);
  return failure ? Failed(failure.error) : TOutputFileResult{};
}

}  // namespace

TOutputFileResult WriteOutputFile(const std::string& path, std::string_view bytes, std::optional<std::uint32_t> newMode) {
  if (path.empty()) return Failed(ENOENT);
  const TResolved resolved = Resolve(path);
  if (resolved.error != 0) return Failed(resolved.error);
  if (resolved.ownDescriptor) return WriteThrough(*resolved.ownDescriptor, bytes);

  struct stat info {};
  if (::stat(resolved.path.c_str(), &info) != 0) {
    if (errno != ENOENT) return Failed(errno);
    return Replace(resolved.path, bytes, newMode);
  }
  if (!S_ISREG(info.st_mode)) return WriteInto(resolved.path, bytes);
  return Replace(resolved.path, bytes, static_cast<std::uint32_t>(info.st_mode & 07777));
}

}  // namespace dtu
