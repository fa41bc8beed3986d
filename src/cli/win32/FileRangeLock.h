#pragma once
// A lock between processes on a whole file, as flock takes one. Windows
// locks ranges of bytes, and others can then neither read nor write those:
// the lock is on one byte far past any content, so the file itself stays
// readable (a second station reads the holder's process number in it).
#include <windows.h>

namespace dtu::cli {

inline OVERLAPPED LockByte() {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}

// Exclusive; false at once when another holds it unless `wait`.
inline bool TakeFileLock(HANDLE file, bool wait) {
  OVERLAPPED at = LockByte();
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &at) != FALSE;
}

inline void ReleaseFileLock(HANDLE file) {
  OVERLAPPED at = LockByte();
  (void)UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace dtu::cli
