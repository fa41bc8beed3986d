#include "support/SaveTarget.h"

#include <windows.h>

#include <cerrno>

#include "support/win32/WideText.h"

namespace dtu {

// A symbolic link on Windows takes a privilege to make; the save follows
// one to a regular file, as the system would, and replaces that file.
TFileFailure FindSaveTarget(const std::string& path, TSaveTarget& target) {
  target = TSaveTarget{path};
  const std::wstring wide = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  target.Exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!target.Exists) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FailureOf(EISDIR);
  const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailureOf(win32::LastErrno());
  const bool onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
  if (onDisk && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
      final.resize(n + 1);
      n = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    if (n > 0 && n < final.size()) target.Path = win32::Utf8(std::wstring_view(final).substr(0, n));
  }
  ::CloseHandle(file);
  if (!onDisk) return {EINVAL, "not a regular file"};
  // The read-only attribute stands for the permission bits.
  target.ModeAllows = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  return {};
}

TFileFailure CheckReplaceable(const TSaveTarget& target) {
  if (target.Exists && !target.ModeAllows) return FailureOf(EACCES);
  return {};
}

}  // namespace dtu
