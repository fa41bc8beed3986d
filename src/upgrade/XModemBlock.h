#pragma once
// The bytes of XModem with CRC as the module's boot loader speaks it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace dtu {

inline constexpr std::uint8_t XmSoh = 0x01;
inline constexpr std::uint8_t XmEot = 0x04;
inline constexpr std::uint8_t XmAck = 0x06;
inline constexpr std::uint8_t XmNak = 0x15;
inline constexpr std::uint8_t XmCan = 0x18;  // twice in a row: the transfer is cancelled
inline constexpr std::uint8_t XmCrcRequest = 0x43;  // 'C': the receiver asks to start, CRC mode
inline constexpr std::uint8_t XmPadding = 0x1A;

inline constexpr std::size_t XmDataSize = 128;
inline constexpr std::size_t XmBlockSize = 133;

using TXModemBlock = std::array<std::uint8_t, XmBlockSize>;

// SOH, number, 255 - number, the piece padded with 0x1A to 128 bytes, CRC of
// those 128 bytes high byte first. A piece longer than 128 bytes is cut at 128.
TXModemBlock BuildXModemBlock(std::uint8_t blockNumber, const std::uint8_t* piece, std::size_t length);

}  // namespace dtu
