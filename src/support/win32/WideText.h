#pragma once
// The bridge from the core's UTF-8 names and errno values to the wide
// (UTF-16) Win32 functions and their error codes.
#include <string>
#include <string_view>

namespace dtu::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The errno that says what a Win32 error code (GetLastError) says, so that
// callers report both systems' failures in the same words.
int ErrnoOf(unsigned long win32Error);
// ErrnoOf(GetLastError()).
int LastErrno();

}  // namespace dtu::win32
