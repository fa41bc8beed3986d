/*
 * Checks the CRC routine and the block builder of an XModem sender. CalcCrc16 covers a counted
 * range of a buffer, and BuildXModemBlock packs a block number and up to 128 data bytes into a
 * fixed 133-byte frame. The block tests recompute the CRC with CalcCrc16 over the data area, so
 * the two functions are checked against each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upgrade/Crc16.h"
#include "upgrade/XModemBlock.h"

namespace dtu {
namespace {

// Copies every character, embedded NULs included, so the all-zero case really holds 128 bytes.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(CalcCrc16, KnownValuesAndStartOffset) {
  struct Case {
    std::string text;
    std::uint8_t start, count;
    std::uint16_t crc;
  };
  const Case cases[] = {
      {"123456789", 0, 9, 0x31C3},    // the check value of CRC-16/XMODEM
      {"xx123456789yy", 2, 9, 0x31C3},  // only the counted range
      {"A", 0, 1, 0x58E5},
      {"anything", 3, 0, 0x0000},     // nothing counted: the initial value
      {std::string(128, '\0'), 0, 128, 0x0000},
  };
  for (const Case& c : cases) {
    const auto bytes = Bytes(c.text);
    EXPECT_EQ(CalcCrc16(bytes.data(), c.start, c.count), c.crc) << c.text;
  }
}

// Expected layout: SOH 0x01, the number, its complement 255-7=248, the three given bytes, 125
// bytes of 0x1A padding, then the CRC with the high byte first.
TEST(BuildXModemBlock, LayoutWithPaddingComplementAndCrc) {
  const std::vector<std::uint8_t> piece = {0x10, 0x00, 0xFF};
  const TXModemBlock block = BuildXModemBlock(7, piece.data(), piece.size());
  ASSERT_EQ(block.size(), 133u);
  EXPECT_EQ(block[0], 0x01);
  EXPECT_EQ(block[1], 7);
  EXPECT_EQ(block[2], 248);
  EXPECT_EQ(block[3], 0x10);
  EXPECT_EQ(block[4], 0x00);
  EXPECT_EQ(block[5], 0xFF);
  for (int i = 6; i < 131; ++i) ASSERT_EQ(block[i], 0x1A) << i;
  // Only the 128 data bytes from offset 3 are covered, not the three header bytes.
  const std::uint16_t crc = CalcCrc16(block.data() + 3, 0, 128);
  EXPECT_EQ(block[131], crc >> 8);
  EXPECT_EQ(block[132], crc & 0xFF);
  EXPECT_NE(crc, 0);  // a padded block has a real CRC, not a placeholder
}

TEST(BuildXModemBlock, NumberEdgesFullPieceEmptyPieceAndOverlongPiece) {
  std::vector<std::uint8_t> full(200);
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint8_t>(i * 7);

  const TXModemBlock zero = BuildXModemBlock(0, full.data(), 128);
  EXPECT_EQ(zero[1], 0);
  EXPECT_EQ(zero[2], 255);
  EXPECT_TRUE(std::equal(full.begin(), full.begin() + 128, zero.begin() + 3));

  const TXModemBlock last = BuildXModemBlock(255, full.data(), 200);  // cut at 128
  EXPECT_EQ(last[2], 0);
  EXPECT_TRUE(std::equal(full.begin(), full.begin() + 128, last.begin() + 3));
  // Numbers 0 and 255 carry the same 128 data bytes and give the same CRC. So the number stays
  // outside the CRC, and bytes past 128 are dropped.
  EXPECT_EQ(last[131], zero[131]);
  EXPECT_EQ(last[132], zero[132]);

  const TXModemBlock empty = BuildXModemBlock(1, nullptr, 0);
  for (int i = 3; i < 131; ++i) ASSERT_EQ(empty[i], 0x1A) << i;
}

}  // namespace
}  // namespace dtu
