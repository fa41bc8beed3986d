/*
 * Computes the XModem CRC-16 bit by bit, one byte at a time, with no lookup table.
 */
#include "upgrade/Crc16.h"

namespace dtu {

std::uint16_t CalcCrc16(const std::uint8_t* bytes, std::uint8_t start, std::uint8_t count) {
  std::uint16_t crc = 0;
  for (unsigned i = 0; i < count; ++i) {
    // The index is start + i, at most 255 + 254, so the caller's buffer must reach that far.
    crc = static_cast<std::uint16_t>(crc ^ (bytes[start + i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

}  // namespace dtu
