/*
 * Hashes a file with SHA-256 through the CryptoAPI, reading it in 64 KiB pieces, and returns the
 * digest as lowercase hex. Any failure gives an empty string.
 */
#include "common/Sha256Sum.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>

#include "support/FilePath.h"

namespace dtu::test {

// Windows has no sha256sum: the system's own cryptographic provider is the
// implementation to agree with.
std::string Sha256SumOf(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return {};
  HCRYPTPROV provider = 0;
  // CRYPT_VERIFYCONTEXT needs no key container, which is enough for hashing.
  if (!::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return {};
  HCRYPTHASH hash = 0;
  std::string hex;
  if (::CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
    bool ok = true;
    char buffer[65536];
    while (ok && in) {
      in.read(buffer, sizeof buffer);
      const auto got = static_cast<DWORD>(in.gcount());
      if (got > 0) ok = ::CryptHashData(hash, reinterpret_cast<const BYTE*>(buffer), got, 0) != 0;
    }
    BYTE digest[32];
    DWORD size = sizeof digest;
    // eof is required so that a read error, which also ends the loop, yields no digest.
    if (ok && in.eof() && ::CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == sizeof digest) {
      for (const BYTE b : digest) {
        char two[3];
        // Two lowercase digits per byte, so 32 bytes give 64 characters.
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
      }
    }
    ::CryptDestroyHash(hash);
  }
  ::CryptReleaseContext(provider, 0);
  return hex;
}

}  // namespace dtu::test
