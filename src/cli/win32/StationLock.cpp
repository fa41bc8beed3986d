#include "cli/StationLock.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "cli/win32/FileRangeLock.h"
#include "cli/win32/WindowsText.h"

namespace dtu::cli {
namespace {

HANDLE HandleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// The process number written in the lock file, or empty.
std::string HolderOf(HANDLE file) {
  char text[32] = {};
  OVERLAPPED start{};
  DWORD n = 0;
  if (!ReadFile(file, text, sizeof text - 1, &n, &start) || n == 0) return {};
  std::string pid(text, n);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r' || pid.back() == ' ')) pid.pop_back();
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return {};
  return pid;
}

}  // namespace

// The file stays when the station ends: the lock goes with the handle,
// and a file removed while another station opens it would leave that one
// a lock on a name that is gone.
TStationLock::~TStationLock() {
  if (file_ != -1) CloseHandle(HandleOf(file_));
}

// The file is opened without FILE_SHARE_DELETE, so it can be neither
// removed nor replaced while held; this holds all the same.
std::string TStationLock::Lost() const {
  if (file_ == -1) return {};
  BY_HANDLE_FILE_INFORMATION held{}, now{};
  if (!GetFileInformationByHandle(HandleOf(file_), &held))
    return "the lock file " + path_ + " cannot be checked: " + SystemErrorText(GetLastError());
  const HANDLE there = CreateFileW(WideOf(path_).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (there == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "the lock file " + path_ + " was removed";
    return "the lock file " + path_ + " cannot be checked: " + SystemErrorText(error);
  }
  const bool known = GetFileInformationByHandle(there, &now) != FALSE;
  const DWORD error = GetLastError();
  CloseHandle(there);
  if (!known) return "the lock file " + path_ + " cannot be checked: " + SystemErrorText(error);
  if (now.dwVolumeSerialNumber != held.dwVolumeSerialNumber || now.nFileIndexHigh != held.nFileIndexHigh ||
      now.nFileIndexLow != held.nFileIndexLow)
    return "the lock file " + path_ + " was replaced";
  return {};
}

std::string TStationLock::DefaultLockFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return ".";
  std::string dir = Utf8Of(std::wstring_view(path, n));
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':') dir.pop_back();
  return dir;
}

std::string TStationLock::Take(const std::string& folder, const std::string& lockDir) {
  const std::string dir = lockDir.empty() ? DefaultLockFolder() : lockDir;
  std::string name = "dtuctl-station";
  if (!folder.empty()) {
    // The folder itself, however it is named (links, "..", a trailing '\'):
    // its volume and its file index there.
    const HANDLE handle = CreateFileW(WideOf(folder).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return "cannot watch " + folder + ": " + SystemErrorText(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!known) return "cannot watch " + folder + ": " + SystemErrorText(error);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return "cannot watch " + folder + ": " + std::strerror(ENOTDIR);
    const unsigned long long index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    name += "-" + std::to_string(info.dwVolumeSerialNumber) + "-" + std::to_string(index);
  }
  const char separator = dir.empty() || dir.back() == '\\' || dir.back() == '/' ? '\0' : '\\';
  path_ = separator != '\0' ? dir + separator + name + ".lock" : dir + name + ".lock";
  bool current = false;
  return TakeFile(folder, current);
}

// The file is never removed while a station holds it open (see the
// destructor; nobody may delete it meanwhile): the one locked is the one at
// the path, `current` is always set when taken.
std::string TStationLock::TakeFile(const std::string& folder, bool& current) {
  const std::wstring path = WideOf(path_);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // Not through a link put there by someone else.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  bool writable = true;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags, nullptr);
  // A lock file that cannot be written: it can still be locked and read.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    writable = false;
    file = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return "cannot use the lock file " + path_ + ": " + SystemErrorText(GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    CloseHandle(file);
    return "cannot use the lock file " + path_ + ": not a regular file";
  }
  if (!TakeFileLock(file, false)) {
    const DWORD error = GetLastError();
    const bool held = error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION;
    const std::string holder = held ? HolderOf(file) : std::string();
    CloseHandle(file);
    if (!held) return "cannot lock " + path_ + ": " + SystemErrorText(error);
    return "another station" + (holder.empty() ? std::string() : " (process " + holder + ")") + " watches " +
           (folder.empty() ? std::string("the serial devices") : folder) + " already (lock " + path_ + ")";
  }
  current = true;
  file_ = reinterpret_cast<std::intptr_t>(file);
  // The number is only for a second station's message: without it the lock holds all the same.
  if (writable && SetEndOfFile(file)) {
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
    OVERLAPPED start{};
    DWORD written = 0;
    (void)WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, &start);
  }
  return {};
}

}  // namespace dtu::cli
