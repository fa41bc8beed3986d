#include "support/OutputFile.h"

#include <windows.h>
// The A/W macro of the Win32 function would rename the core's own ReplaceFile.
#undef ReplaceFile

#include <cerrno>

#include "support/RegularFile.h"
#include "support/win32/WideText.h"

namespace dtu {
namespace {

TOutputFileResult Failed(int error) { return {false, error}; }

// As "> NAME" would: a device (NUL, CON, a COM port) or a pipe is written into.
TOutputFileResult WriteInto(HANDLE target, std::string_view bytes) {
  int error = 0;
  while (error == 0 && !bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? 1u << 30 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(target, bytes.data(), chunk, &written, nullptr)) {
      error = win32::LastErrno();
    } else {
      bytes.remove_prefix(written);
    }
  }
  ::CloseHandle(target);
  return error == 0 ? TOutputFileResult{} : Failed(error);
}

}  // namespace

// Windows has no FIFOs in the file system and no /dev/fd: an existing file
// on disk is replaced whole, any other existing name that opens for writing
// (a device, a pipe's name) is written into, a missing one is created.
TOutputFileResult WriteOutputFile(const std::string& path, std::string_view bytes, std::optional<std::uint32_t> newMode) {
  if (path.empty()) return Failed(ENOENT);
  const std::wstring wide = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Failed(EISDIR);
  // Windows replaces no read-only file; said here, it holds for an
  // administrator too.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return Failed(EACCES);
  const HANDLE target = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target != INVALID_HANDLE_VALUE) {
    if (::GetFileType(target) != FILE_TYPE_DISK) return WriteInto(target, bytes);
    ::CloseHandle(target);
  } else if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) {
    // A file that cannot be opened for writing cannot be replaced either.
    if (error != ERROR_SHARING_VIOLATION) return Failed(win32::ErrnoOf(error));
  }
  if (const TFileFailure failure = ReplaceFile(path, bytes, newMode)) return Failed(failure.error);
  return {};
}

}  // namespace dtu
