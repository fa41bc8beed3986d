/*
 * Words open failures for the user: a hint on a denied device's group, and a busy port's account
 * with one note per line.
 */
#include "serial/CommError.h"

#include "serial/PortDiscovery.h"
#include "serial/PortHolders.h"

namespace dtu {

std::string GroupAdvice(const std::string& group, bool rootGroup, const std::string& user, bool memberOnFile) {
  std::string text = " (the device belongs to group " + group;
  // Root's group returns early, without a usermod command: only a udev rule is suggested.
  if (rootGroup) return text + "; a udev rule must give it a group such as dialout before others may open it)";
  if (memberOnFile) {
    return text + "; " + user + " joined it after this session began: log out and in again, or run 'newgrp " +
           group + "')";
  }
  // An empty user name is shown as the shell's $USER.
  return text + "; the user must be a member of it: sudo usermod -aG " + group + " " +
         (user.empty() ? std::string("$USER") : user) + ", then log out and in again)";
}

std::string BusyReason(const std::string& path) {
  std::string text;
  for (const std::string& line : BusyNotes(path + ": in use by another program", DescribePath(path))) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace dtu
