#include "cli/RecordLog.h"

#include <windows.h>

#include <algorithm>

#include "cli/win32/FileRangeLock.h"
#include "cli/win32/WindowsText.h"

namespace dtu::cli {
namespace {

constexpr const char* kNotRegular = "not a regular file";
constexpr std::intptr_t kNone = -1;  // INVALID_HANDLE_VALUE

HANDLE HandleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

std::string LastErrorText() { return SystemErrorText(GetLastError()); }

// Writes all of `bytes`; `atEnd`: each piece at the file's end, as a handle
// opened with FILE_APPEND_DATA alone writes, whoever else writes there.
bool WriteAllTo(HANDLE file, std::string_view bytes, bool atEnd) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    OVERLAPPED end{};
    end.Offset = end.OffsetHigh = 0xFFFFFFFF;
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, atEnd ? &end : nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// True when the last byte of the file (open for reading) is no line feed.
bool LastLineOpen(HANDLE file, LONGLONG size) {
  if (size <= 0) return false;
  char last = '\n';
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>((size - 1) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size - 1) >> 32);
  DWORD n = 0;
  return ReadFile(file, &last, 1, &n, &at) && n == 1 && last != '\n';
}

}  // namespace

TRecordLog::~TRecordLog() {
  if (owned_ && file_ != kNone) CloseHandle(HandleOf(file_));
}

// A link is followed: who owns it and its file is no question Windows asks
// of a file name, and only an administrator makes one.
std::string TRecordLog::Open(const std::string& path) {
  if (path.empty()) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    name_ = "standard output";
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return SystemErrorText(ERROR_INVALID_HANDLE);
    file_ = reinterpret_cast<std::intptr_t>(out);
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(out);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LastErrorText();
    regular_ = type == FILE_TYPE_DISK;
    return {};
  }
  name_ = path;
  file_path_ = path;
  const std::wstring wide = WideOf(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder";
  // Shared with the stations of other folders that log here; read too, for the last byte.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool readable = true;
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    readable = false;
    file = CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return LastErrorText();
  file_ = reinterpret_cast<std::intptr_t>(file);
  owned_ = true;
  // A device (NUL, COM1) or a pipe.
  if (GetFileType(file) != FILE_TYPE_DISK) return kNotRegular;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return LastErrorText();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder";
  regular_ = true;
  readable_ = readable;
  if (readable) {
    // Not in the middle of another station's record.
    LockCurrent();
    Unlock();
  }
  return {};
}

void TRecordLog::LockCurrent() {
  // A file replaced again while this one was being taken is taken next time.
  for (int tries = 0;; ++tries) {
    const HANDLE file = HandleOf(file_);
    TakeFileLock(file, true);
    LARGE_INTEGER size{};
    if (readable_ && GetFileSizeEx(file, &size)) cutShort_ = LastLineOpen(file, size.QuadPart);
    if (!owned_ || tries == 2) return;
    const DWORD access = readable_ ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // A file removed without another in its place is made anew: records
    // written to a removed file would be lost with it.
    const HANDLE next =
        CreateFileW(WideOf(name_).c_str(), access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Not to be taken (a removal still pending): records still go where they went.
    if (next == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION mine{}, named{};
    const bool same = !GetFileInformationByHandle(file, &mine) || !GetFileInformationByHandle(next, &named) ||
                      GetFileType(next) != FILE_TYPE_DISK ||
                      (named.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
                      (mine.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                       mine.nFileIndexHigh == named.nFileIndexHigh && mine.nFileIndexLow == named.nFileIndexLow);
    if (same) {
      CloseHandle(next);
      return;
    }
    Unlock();
    CloseHandle(file);
    file_ = reinterpret_cast<std::intptr_t>(next);
    ++replacements_;
  }
}

void TRecordLog::Unlock() { ReleaseFileLock(HandleOf(file_)); }

void TRecordLog::WhileLocked(const std::function<void()>& step) {
  if (!regular_ || !owned_) return step();
  LockCurrent();
  step();
  Unlock();
}

std::string TRecordLog::ReadFrom(std::uint64_t offset, std::string& bytes) const {
  bytes.clear();
  if (!regular_ || !readable_) return "not open for reading";
  const HANDLE file = HandleOf(file_);
  char buffer[65536];
  for (;;) {
    const std::uint64_t at = offset + bytes.size();
    OVERLAPPED from{};
    from.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
    from.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, &from)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return {};
      return LastErrorText();
    }
    if (n == 0) return {};
    bytes.append(buffer, n);
  }
}

std::string TRecordLog::Append(const std::string& line) {
  if (file_ == kNone) return "not open";
  if (!regular_) return WriteAllTo(HandleOf(file_), line, false) ? std::string() : LastErrorText();

  // Stations on other folders may share this log: the length before, the
  // write and a cut back are one step among them.
  LockCurrent();
  const HANDLE file = HandleOf(file_);
  const std::string bytes = cutShort_ ? "\n" + line : line;
  std::string why;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    why = LastErrorText();
  } else if (!WriteAllTo(file, bytes, true) || !FlushFileBuffers(file)) {
    why = LastErrorText();
    // What part of the line reached the file goes again: the next run
    // would otherwise find a record cut short.
    if (!SetFilePointerEx(file, size, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
      why += "; the part written could not be removed: " + LastErrorText();
    else
      (void)FlushFileBuffers(file);
  } else {
    cutShort_ = false;
  }
  Unlock();
  return why;
}

}  // namespace dtu::cli
