/*
 * Reads whole regular files through TRegularFileReader in 64 KiB pieces and passes each piece to a
 * callback; the whole-file read appends those pieces to one string.
 */
#include "support/RegularFile.h"

#include <cstring>
#include <memory>

namespace dtu {

TFileFailure FailureOf(int error) { return {error, std::strerror(error)}; }

TFileFailure ReadRegularFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& piece) {
  TRegularFileReader reader;
  if (TFileFailure failure = reader.Open(path)) return failure;
  static constexpr std::size_t kPiece = 65536;
  const auto buffer = std::make_unique<char[]>(kPiece);
  for (;;) {
    TFileFailure failure;
    const std::ptrdiff_t n = reader.Read(buffer.get(), kPiece, failure);
    if (n < 0) return failure;
    if (n == 0) return {};
    piece(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
  }
}

TFileFailure ReadRegularFile(const std::string& path, std::string& bytes) {
  // Cleared first, so the string holds only this file's bytes; on a read failure it may still hold
  // the pieces read before it.
  bytes.clear();
  return ReadRegularFileInPieces(path, [&bytes](std::string_view piece) { bytes.append(piece); });
}

}  // namespace dtu
