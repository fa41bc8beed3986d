#include "serial/CommError.h"

#include <grp.h>
#include <string.h>
#include <sys/stat.h>

#include <cerrno>

#include "serial/PortDiscovery.h"
#include "serial/PortHolders.h"

namespace dtu {

namespace {

std::string ErrnoText(int err) {
  char buf[256];
  // GNU strerror_r: returns the text, which may or may not live in buf.
  return strerror_r(err, buf, sizeof buf);
}

// "the device belongs to group dialout" for a node the user may not open.
std::string GroupHint(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  struct group gr {};
  struct group* found = nullptr;
  char buf[1024];
  if (getgrgid_r(st.st_gid, &gr, buf, sizeof buf, &found) != 0 || found == nullptr) return {};
  return std::string(" (the device belongs to group ") + found->gr_name +
         "; the user must be a member of it)";
}

}  // namespace

std::string BusyReason(const std::string& path) {
  std::string text;
  for (const std::string& line : BusyNotes(path + ": in use by another program", DescribePath(path))) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::string SystemReason(std::string_view what, int err, const std::string& path) {
  if (err == EBUSY && !path.empty()) return BusyReason(path);  // another program opened it exclusively
  std::string text(what);
  text += ": ";
  text += ErrnoText(err);
  if (err == EACCES || err == EPERM) text += GroupHint(path);
  return text;
}

}  // namespace dtu
