#include "support/StandardDescriptors.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

namespace dtu {

// A program started without one of its standard handles gets the NUL
// device in its place, both as the system's standard handle and as the C
// runtime's descriptor of that number, which its messages go through.
void OpenNullOnClosedStandardDescriptors() {
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    const HANDLE current = ::GetStdHandle(standard[fd]);
    if (current != nullptr && current != INVALID_HANDLE_VALUE) continue;
    const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE) continue;
    ::SetStdHandle(standard[fd], null);
    const int crt = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(null), _O_BINARY);
    if (crt >= 0 && crt != fd) ::_dup2(crt, fd);
  }
}

}  // namespace dtu
