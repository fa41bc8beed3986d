#pragma once
// SHA-256 (FIPS 180-4), for records that must show which file a unit got:
// the digest of a file's bytes as lower-case hex.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dtu {

// Fed in pieces of any size; Finish() gives the digest once.
class TSha256 {
 public:
  TSha256();
  void Update(std::string_view bytes);
  // The 32-byte digest of everything fed; the object is used up.
  std::array<std::uint8_t, 32> Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};  // the bytes of an unfinished block
  std::size_t pendingLength_ = 0;
  std::uint64_t totalLength_ = 0;  // in bytes
};

// The digest of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace dtu
