/*
 * UTF-8 to UTF-16 conversion and back for the system's W functions, and the event that an
 * OVERLAPPED record signals.
 */
#include "serial/win32/Win32.h"

#include <system_error>

namespace dtu {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  // The first call, with no buffer, only counts the UTF-16 units needed. A failed count (0) gives
  // an empty string, and the second call is skipped.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
  return narrow;
}

// Manual reset and unsignalled at start.
TOverlappedEvent::TOverlappedEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
}

}  // namespace dtu
