/*
 * Builds one 133-byte XModem-CRC block from a piece of the image, which SendPending keeps for
 * repeats after a NAK.
 */
#include "upgrade/XModemBlock.h"

#include <algorithm>

#include "upgrade/Crc16.h"

namespace dtu {

TXModemBlock BuildXModemBlock(std::uint8_t blockNumber, const std::uint8_t* piece, std::size_t length) {
  TXModemBlock block;
  block[0] = XmSoh;
  block[1] = blockNumber;
  block[2] = static_cast<std::uint8_t>(255 - blockNumber);
  std::uint8_t* data = block.data() + 3;
  const std::size_t used = std::min(length, XmDataSize);
  if (used > 0) std::copy(piece, piece + used, data);
  std::fill(data + used, data + XmDataSize, XmPadding);
  // The CRC covers all 128 data bytes, padding included: a 100-byte last piece gets 28 bytes of
  // 0x1A under it.
  const std::uint16_t crc = CalcCrc16(data, 0, static_cast<std::uint8_t>(XmDataSize));
  block[131] = static_cast<std::uint8_t>(crc >> 8);
  block[132] = static_cast<std::uint8_t>(crc & 0xFF);
  return block;
}

}  // namespace dtu
