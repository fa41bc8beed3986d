/*
 * Builds Linux test traps that make a folder misbehave. ReadOnlyFolder makes it unwritable and
 * SmallDisk mounts a size-limited tmpfs over it that can be filled, freed and resized. Both rely
 * on PrivateMounts, which moves the calling thread once into its own mount namespace. Each trap
 * keeps a failure_ text for the caller and a mounted_ flag that its destructor uses to detach.
 */
#include "common/FileSystemTraps.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace dtu::test {
namespace {

// Once per thread: its own mount namespace whose mounts do not propagate.
std::string PrivateMounts() {
  // A thread_local initialiser runs once per thread, so later calls return the cached outcome
  // without retrying.
  thread_local std::string failure = [] {
    if (::geteuid() != 0) return std::string("mounting needs root");
    if (::unshare(CLONE_NEWNS) != 0) return "unshare: " + std::string(std::strerror(errno));
    // Making every mount under / private stops the mounts made here from propagating to peers
    // shared with the parent namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "private mounts: " + std::string(std::strerror(errno));
    }
    return std::string();
  }();
  return failure;
}

std::string FillerPath(const std::string& folder) { return folder + "/.filler"; }

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
  // A bind mount only becomes read-only through a remount, hence the two mount calls.
  if (PrivateMounts().empty()) {
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      failure_ = "bind mount: " + std::string(std::strerror(errno));
      return;
    }
    // Set before the remount, so the destructor detaches the bind even when the remount failed.
    mounted_ = true;
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      failure_ = "read-only remount: " + std::string(std::strerror(errno));
    }
    return;
  }
  // Root without private mounts reports that failure, because root writes through chmod's
  // restrictions anyway.
  if (::geteuid() == 0) {
    failure_ = PrivateMounts();
    return;
  }
  if (::chmod(folder_.c_str(), 0555) != 0) failure_ = "chmod: " + std::string(std::strerror(errno));
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) {
    ::umount2(folder_.c_str(), MNT_DETACH);
  } else if (::geteuid() != 0) {
    ::chmod(folder_.c_str(), 0755);
  }
}

SmallDisk::SmallDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
  failure_ = PrivateMounts();
  if (!failure_.empty()) return;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    failure_ = "tmpfs: " + std::string(std::strerror(errno));
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill() {
  const int fd = ::open(FillerPath(folder_).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'f');
  // Writes whole blocks until one falls short, then halves the size down to one byte, so the last
  // few free bytes are taken too.
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  ::close(fd);
}

void SmallDisk::Free() { ::unlink(FillerPath(folder_).c_str()); }

void SmallDisk::Resize(std::size_t bytes) {
  if (!mounted_) return;
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    failure_ = "tmpfs resize: " + std::string(std::strerror(errno));
  }
}

}  // namespace dtu::test
