#include "support/SaveTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace dtu {
namespace {

// The system lets root write any file; the save still honours the
// permission bits for root, as the owner, group or others, whichever class
// it falls in. Everyone else the system checks.
bool WritableByBits(const struct stat& st) {
  const uid_t uid = ::geteuid();
  if (uid != 0) return true;
  if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == ::getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

}  // namespace

TFileFailure FindSaveTarget(const std::string& path, TSaveTarget& target) {
  target = TSaveTarget{path};
  struct stat st {};
  target.Exists = ::lstat(path.c_str(), &st) == 0;
  if (target.Exists && S_ISLNK(st.st_mode)) {
    const uid_t uid = ::geteuid();
    if (st.st_uid != uid) return {EPERM, "a symbolic link that another user owns"};
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return FailureOf(errno);
    target.Path = real;
    std::free(real);
    if (::stat(target.Path.c_str(), &st) != 0) return FailureOf(errno);
    if (!S_ISREG(st.st_mode) || st.st_uid != uid) {
      return {EPERM, "a symbolic link to a file that is not the user's own regular file"};
    }
  }
  if (target.Exists && !S_ISREG(st.st_mode)) {
    return S_ISDIR(st.st_mode) ? FailureOf(EISDIR) : TFileFailure{EINVAL, "not a regular file"};
  }
  if (target.Exists) {
    target.Mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    target.ModeAllows = WritableByBits(st);
  }
  return {};
}

TFileFailure CheckReplaceable(const TSaveTarget& target) {
  if (!target.Exists) return {};
  if (::faccessat(AT_FDCWD, target.Path.c_str(), W_OK, AT_EACCESS) != 0) return FailureOf(errno);
  if (!target.ModeAllows) return FailureOf(EACCES);
  return {};
}

}  // namespace dtu
