#include "serial/CommError.h"

#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace dtu {

namespace {

std::string ErrnoText(int err) {
  char buf[256];
  // GNU strerror_r: returns the text, which may or may not live in buf.
  return strerror_r(err, buf, sizeof buf);
}

struct TUser {
  std::string Name;
  gid_t Group = 0;  // the primary group
};

TUser CurrentUser() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[1024];
  if (getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) != 0 || found == nullptr) return {};
  return {found->pw_name, found->pw_gid};
}

// Whether the user is a member of `gid` by the group database, which a
// session only learns at log-in.
bool MemberOnFile(const TUser& user, gid_t gid) {
  if (user.Name.empty()) return false;
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  if (getgrouplist(user.Name.c_str(), user.Group, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(user.Name.c_str(), user.Group, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// " (the device belongs to group dialout; ...)" for a node the user may not open.
std::string GroupHint(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  struct group gr {};
  struct group* found = nullptr;
  char buf[1024];
  if (getgrgid_r(st.st_gid, &gr, buf, sizeof buf, &found) != 0 || found == nullptr) return {};
  const TUser user = CurrentUser();
  return GroupAdvice(found->gr_name, st.st_gid == 0, user.Name, MemberOnFile(user, st.st_gid));
}

}  // namespace

bool IsBusyError(int err) { return err == EBUSY; }

std::string SystemReason(std::string_view what, int err, const std::string& path) {
  if (IsBusyError(err) && !path.empty()) return BusyReason(path);  // another program opened it exclusively
  std::string text(what);
  text += ": ";
  text += ErrnoText(err);
  if (err == EACCES || err == EPERM) text += GroupHint(path);
  return text;
}

}  // namespace dtu
