#include "serial/win32/Win32.h"

#include <system_error>

#include "support/win32/WideText.h"

namespace dtu {

std::wstring Widen(const std::string& text) { return win32::Wide(text); }

std::string Narrow(const std::wstring& text) { return win32::Utf8(text); }

TOverlappedEvent::TOverlappedEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEvent");
}

}  // namespace dtu
