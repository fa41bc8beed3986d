#pragma once
#include <cstdint>
#include <string_view>

namespace dtu::sim {

// CRC-16 of XModem: polynomial 0x1021, initial 0, MSB first, no final inversion.
std::uint16_t XModemCrc16(std::string_view bytes);

}  // namespace dtu::sim
