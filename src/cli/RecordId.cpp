/*
 * Makes and checks record ids. NewRecordId takes 16 bytes from the system, sets the version and
 * variant bits, and writes lower-case hex with hyphens. IsRecordId accepts only that exact shape.
 */
#include "cli/RecordId.h"

#include <array>

namespace dtu::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";
// Where the groups' hyphens stand.
constexpr std::array<std::size_t, 4> kHyphens = {8, 13, 18, 23};
constexpr std::size_t kLength = 36;

}  // namespace

std::string NewRecordId(std::string& id) {
  std::array<unsigned char, 16> bytes{};
  if (std::string why = SystemRandomBytes(bytes.data(), bytes.size()); !why.empty()) return why;
  // The high nibble becomes 4: 0xA7 turns into 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  // The top two bits become 10, so the first hex digit of this byte is one of 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  id.clear();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 put them at text positions 8, 13, 18 and 23.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 0x0F];
  }
  return {};
}

bool IsRecordId(std::string_view text) {
  if (text.size() != kLength) return false;
  std::size_t hyphen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphen < kHyphens.size() && i == kHyphens[hyphen]) {
      if (text[i] != '-') return false;
      ++hyphen;
    } else if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) {
      return false;
    }
  }
  // Position 14 is byte 6's high digit, shifted by two hyphens, and position 19 is byte 8's,
  // shifted by three; they hold the version and the variant set above.
  return text[14] == '4' && (text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
}

}  // namespace dtu::cli
