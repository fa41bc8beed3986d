#include "support/RegularFile.h"

#include <io.h>
#include <windows.h>
// The A/W macro of the Win32 function would rename the core's own ReplaceFile.
#undef ReplaceFile

#include <atomic>
#include <cerrno>
#include <climits>

#include "support/FilePath.h"
#include "support/win32/WideText.h"

namespace dtu {
namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

TFileFailure LastFailure() { return FailureOf(win32::LastErrno()); }

// 100 ns steps from 1601 to the same instant counted from 1970.
constexpr std::int64_t kEpochIn100ns = 116444736000000000LL;

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned chunk = bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes.size());
    const int n = ::_write(fd, bytes.data(), chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

TRegularFileReader::~TRegularFileReader() { Close(); }

TFileFailure TRegularFileReader::Open(const std::string& path) {
  Close();
  const std::wstring wide = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FailureOf(EISDIR);
  // Others may go on reading, writing, renaming or deleting it: the file
  // stays readable through this handle as a POSIX descriptor would.
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (path.empty()) return FailureOf(ENOENT);
    return LastFailure();
  }
  // A pipe, the console or a device such as NUL has no fixed size.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return {EINVAL, "not a regular file"};
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return {};
}

void TRegularFileReader::Close() {
  if (handle_ != kClosed) ::CloseHandle(HandleOf(handle_));
  handle_ = kClosed;
}

bool TRegularFileReader::Stat(std::int64_t& size, std::int64_t& modifiedSec, std::int64_t& modifiedNsec) const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle_ == kClosed || !::GetFileInformationByHandle(HandleOf(handle_), &info)) return false;
  size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
  const std::int64_t since1970 = ticks - kEpochIn100ns;
  modifiedSec = since1970 / 10000000;
  modifiedNsec = (since1970 % 10000000) * 100;
  return true;
}

bool TRegularFileReader::Rewind() {
  LARGE_INTEGER start{};
  return handle_ != kClosed && ::SetFilePointerEx(HandleOf(handle_), start, nullptr, FILE_BEGIN);
}

std::ptrdiff_t TRegularFileReader::Read(char* buffer, std::size_t capacity, TFileFailure& failure) {
  if (handle_ == kClosed) {
    failure = FailureOf(EBADF);
    return -1;
  }
  std::size_t got = 0;
  while (got < capacity) {
    const DWORD ask = capacity - got > 1u << 30 ? 1u << 30 : static_cast<DWORD>(capacity - got);
    DWORD n = 0;
    if (!::ReadFile(HandleOf(handle_), buffer + got, ask, &n, nullptr)) {
      failure = LastFailure();
      return -1;
    }
    if (n == 0) break;  // end of file
    got += n;
  }
  return static_cast<std::ptrdiff_t>(got);
}

// The mode is not used: the file gets the access its folder passes on (the
// tool's own files live in the user's profile), and a replaced file keeps
// its own through ReplaceFileW.
TFileFailure ReplaceFile(const std::string& path, std::string_view bytes, std::optional<std::uint32_t>) {
  const std::wstring wide = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // Never a folder or a device: the rename would put a file in its place.
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {EINVAL, "not a regular file"};
  if (exists) {
    const HANDLE probe = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      const DWORD type = ::GetFileType(probe);
      ::CloseHandle(probe);
      if (type != FILE_TYPE_DISK) return {EINVAL, "not a regular file"};
    }
  }
  const std::size_t slash = LastSeparator(path);
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

  static std::atomic<unsigned> counter{0};
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD lastError = 0;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = win32::Wide(AsFolder(dir) + "." + base + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                       std::to_string(++counter) + ".tmp");
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    lastError = ::GetLastError();
    if (file == INVALID_HANDLE_VALUE && lastError != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return FailureOf(win32::ErrnoOf(lastError));

  int error = 0;
  while (error == 0 && !bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? 1u << 30 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      error = win32::LastErrno();
    } else {
      bytes.remove_prefix(written);
    }
  }
  if (error == 0 && !::FlushFileBuffers(file)) error = win32::LastErrno();
  ::CloseHandle(file);
  if (error == 0) {
    // ReplaceFileW keeps the old file's attributes and access rights; it
    // needs an old file, and MoveFileExW takes over where there is none.
    const bool replaced = exists && ::ReplaceFileW(wide.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                                   nullptr, nullptr);
    if (!replaced && !::MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = win32::LastErrno();
    }
  }
  if (error != 0) {
    ::DeleteFileW(temp.c_str());
    return FailureOf(error);
  }
  return {};
}

}  // namespace dtu
