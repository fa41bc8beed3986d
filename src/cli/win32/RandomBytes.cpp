/*
 * Fills the caller's buffer from the system's preferred random generator; an empty return means
 * success.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "cli/RecordId.h"

namespace dtu::cli {

std::string SystemRandomBytes(unsigned char* bytes, std::size_t count) {
  const NTSTATUS status =
      BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // Negative NTSTATUS values are errors; zero and positive ones pass.
  if (status < 0) return "the system gave no random bytes (BCryptGenRandom failed)";
  return {};
}

}  // namespace dtu::cli
