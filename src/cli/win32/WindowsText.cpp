#include "cli/win32/WindowsText.h"

#include "support/win32/WideText.h"

namespace dtu::cli {

std::wstring WideOf(std::string_view utf8) { return win32::Wide(utf8); }

std::string Utf8Of(std::wstring_view wide) { return win32::Utf8(wide); }

std::string SystemErrorText(DWORD code) {
  std::string text = win32::SystemMessage(code);
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace dtu::cli
