#include "cli/FileChecks.h"

#include <windows.h>

#include "cli/win32/WindowsText.h"

namespace dtu::cli {
namespace {

// Opened as a reader would (links followed; a folder too, to be told apart).
HANDLE OpenToRead(const std::string& path, DWORD access) {
  return CreateFileW(WideOf(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::string UnreadableFile(const std::string& path) {
  const HANDLE file = OpenToRead(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return SystemErrorText(GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(file);
  return regular ? std::string() : "not a regular file";
}

bool IsEmptyFile(const std::string& path) {
  const HANDLE file = OpenToRead(path, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  const bool empty = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart == 0;
  CloseHandle(file);
  return empty;
}

bool IsMissingPort(const std::string& path) {
  // COM9 is opened in the device namespace, as the serial layer does; no
  // access asked for, so a port another program holds is still found.
  const bool bare = path.find_first_of("\\/") == std::string::npos;
  const std::string device = bare ? "\\\\.\\" + path : path;
  const HANDLE port = CreateFileW(WideOf(device).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (port != INVALID_HANDLE_VALUE) {
    CloseHandle(port);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace dtu::cli
