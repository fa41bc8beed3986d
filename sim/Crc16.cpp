/*
 * Computes the XModem CRC-16 bit by bit without a table: each byte is XORed into the high byte,
 * followed by eight shift-and-reduce steps.
 */
#include "Crc16.h"

namespace dtu::sim {

std::uint16_t XModemCrc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (char c : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(c) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

}  // namespace dtu::sim
