/*
 * Keeps a claims file that many stations share, and gives each station one of 4096 places by an
 * exclusive lock on a single byte far past the content. Open takes the first place no other handle
 * holds. SlotHeld asks whether a live station holds another place by trying to lock it and letting
 * go at once. Read gets the whole text with positioned reads, and Write truncates and writes it
 * again from the start. The place lasts as long as the handle, which the destructor closes.
 */
#include "cli/RowClaimsFile.h"

#include <windows.h>

#include <algorithm>

#include "cli/win32/WindowsText.h"

namespace dtu::cli {
namespace {

constexpr std::intptr_t kNone = -1;  // INVALID_HANDLE_VALUE
// Slots lie far past any content: a locked range is closed to readers too.
constexpr ULONGLONG kFirstSlot = ULONGLONG{1} << 40;
// The slot bytes run from 2^40 to 2^40+4095; Open gives up after this many.
constexpr int kSlots = 4096;

HANDLE HandleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// Example: slot 5 is offset 2^40+5, which is Offset 5 and OffsetHigh 256.
OVERLAPPED SlotByte(int slot) {
  const ULONGLONG at = kFirstSlot + static_cast<ULONGLONG>(slot);
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  return where;
}

// Never waits: a slot that another handle holds fails at once.
bool LockSlot(HANDLE file, int slot) {
  OVERLAPPED at = SlotByte(slot);
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

}  // namespace

TRowClaimsFile::~TRowClaimsFile() {
  if (file_ != kNone) CloseHandle(HandleOf(file_));
}

std::string TRowClaimsFile::Open(const std::string& path) {
  path_ = path;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemErrorText(GetLastError());
  file_ = reinterpret_cast<std::intptr_t>(file);
  if (GetFileType(file) != FILE_TYPE_DISK) return "not a regular file";
  for (int slot = 0; slot < kSlots; ++slot) {
    if (LockSlot(file, slot)) {
      slot_ = slot;
      return {};
    }
    // Only a slot that is already held moves the search on; any other lock failure ends Open with
    // its text.
    if (GetLastError() != ERROR_LOCK_VIOLATION) return SystemErrorText(GetLastError());
  }
  return "all its " + std::to_string(kSlots) + " stations' places are taken";
}

bool TRowClaimsFile::SlotHeld(int slot) const {
  // Its own slot counts as not held, since locking it again through this handle would fail as if
  // someone else held it.
  if (slot == slot_ || slot < 0 || slot >= kSlots) return false;
  const HANDLE file = HandleOf(file_);
  // A slot that cannot be locked counts as held, whatever the cause of the failure.
  if (!LockSlot(file, slot)) return true;
  OVERLAPPED at = SlotByte(slot);
  (void)UnlockFileEx(file, 0, 1, 0, &at);
  return false;
}

std::string TRowClaimsFile::Read(std::string& text) const {
  text.clear();
  const HANDLE file = HandleOf(file_);
  char buffer[65536];
  for (;;) {
    OVERLAPPED from{};
    from.Offset = static_cast<DWORD>(text.size() & 0xFFFFFFFF);
    from.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(text.size()) >> 32);
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, &from)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return {};
      return SystemErrorText(GetLastError());
    }
    if (n == 0) return {};
    text.append(buffer, n);
  }
}

std::string TRowClaimsFile::Write(const std::string& text) {
  const HANDLE file = HandleOf(file_);
  LARGE_INTEGER start{};
  // Truncated first, so a shorter text leaves no tail of the old one behind.
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
    return SystemErrorText(GetLastError());
  std::string_view rest = text;
  while (!rest.empty()) {
    // Pieces of at most 2^30 bytes keep each length within a DWORD.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1U << 30));
    DWORD written = 0;
    if (!WriteFile(file, rest.data(), piece, &written, nullptr)) return SystemErrorText(GetLastError());
    if (written == 0) return SystemErrorText(ERROR_WRITE_FAULT);
    rest.remove_prefix(written);
  }
  return {};
}

}  // namespace dtu::cli
