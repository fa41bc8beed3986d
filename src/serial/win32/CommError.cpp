#include "serial/CommError.h"

#include "serial/win32/Win32.h"
#include "support/win32/WideText.h"

namespace dtu {

namespace {

std::string SystemText(DWORD err) {
  const std::string text = win32::SystemMessage(err);
  return text.empty() ? "system error " + std::to_string(err) : text;
}

}  // namespace

// A COM port is opened without sharing: another program holding it is
// what a denied open means.
bool IsBusyError(int err) {
  const DWORD code = static_cast<DWORD>(err);
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
}

std::string SystemReason(std::string_view what, int err, const std::string& path) {
  const DWORD code = static_cast<DWORD>(err);
  if (IsBusyError(err) && !path.empty()) return BusyReason(path);
  std::string text(what);
  text += ": ";
  text += SystemText(code);
  return text;
}

}  // namespace dtu
