/*
 * Returns the machine's host name, or empty when the system gives none.
 */
#include <limits.h>
#include <unistd.h>

#include "cli/StationTrace.h"

namespace dtu::cli {

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace dtu::cli
