// SHA-256 against the standard test vectors and against sha256sum on real
// files whose lengths sit around the padding's block boundaries.
#include "support/Sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Sha256Sum.h"
#include "common/TempDir.h"

namespace dtu {
namespace {

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the length no longer fits into the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
}

// Every byte value, in lengths on both sides of each padding edge.
std::string Bytes(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

TEST(Sha256, AgreesWithSha256sumOnRealFiles) {
  test::TempDir dir;
  for (const std::size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 4099u, 200003u}) {
    const std::string path = dir.File("file" + std::to_string(length) + ".bin");
    const std::string bytes = Bytes(length);
    test::WriteFileBytes(path, bytes);
    const std::string reference = test::Sha256SumOf(path);
    ASSERT_EQ(reference.size(), 64u) << "sha256sum did not run on " << path;
    EXPECT_EQ(Sha256Hex(bytes), reference) << length << " bytes";
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string bytes = Bytes(1000);
  // Pieces that end inside, at and across block edges, and empty ones.
  for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 999u}) {
    TSha256 hash;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      hash.Update(std::string_view(bytes).substr(at, piece));
      hash.Update({});
    }
    const auto digest = hash.Finish();
    std::string hex;
    for (const std::uint8_t byte : digest) {
      static constexpr char kDigits[] = "0123456789abcdef";
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 0x0F];
    }
    EXPECT_EQ(hex, Sha256Hex(bytes)) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace dtu
