#pragma once
// UTF-8 as the core speaks it, UTF-16 as the W functions of Windows take it,
// and the system's words for an error code.
#include <windows.h>

#include <string>
#include <string_view>

namespace dtu::cli {

std::wstring WideOf(std::string_view utf8);
std::string Utf8Of(std::wstring_view wide);

// "Access is denied": the system's message for `code` without its closing
// period and line end; "error N" when it has none.
std::string SystemErrorText(DWORD code);

}  // namespace dtu::cli
