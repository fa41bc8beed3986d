#pragma once
// CRC-16 of XModem: polynomial 0x1021, initial value 0, most significant bit
// first, no final inversion. "123456789" gives 0x31C3.
#include <cstdint>

namespace dtu {

// CRC over `count` bytes of `bytes`, starting at index `start`.
std::uint16_t CalcCrc16(const std::uint8_t* bytes, std::uint8_t start, std::uint8_t count);

}  // namespace dtu
