#include "serial/CommError.h"

#include "serial/win32/Win32.h"

namespace dtu {

namespace {

std::string SystemText(DWORD err) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "system error " + std::to_string(err);
  return Narrow(text);
}

}  // namespace

std::string SystemReason(std::string_view what, int err, const std::string& path) {
  // A COM port is opened without sharing: another program holding it is
  // what a denied open means.
  const DWORD code = static_cast<DWORD>(err);
  if ((code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) && !path.empty()) return BusyReason(path);
  std::string text(what);
  text += ": ";
  text += SystemText(code);
  return text;
}

}  // namespace dtu
