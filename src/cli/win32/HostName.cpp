#include "cli/StationTrace.h"

#include <windows.h>

#include "cli/win32/WindowsText.h"

namespace dtu::cli {

// The computer's host name as DNS knows it, without its domain: what
// gethostname gives on Linux.
std::string HostName() {
  wchar_t name[256] = {};
  DWORD size = sizeof name / sizeof name[0];
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
  return Utf8Of(std::wstring_view(name, size));
}

}  // namespace dtu::cli
