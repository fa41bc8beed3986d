#pragma once
// A small XModem-CRC receiver, written apart from the sender's code: it checks
// every block (header, number sequence, CRC by its own table) and collects the
// data, answering as the module's boot loader does.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dtu::test {

class XModemReceiverModel {
 public:
  XModemReceiverModel() {
    for (unsigned i = 0; i < 256; ++i) {
      std::uint16_t v = static_cast<std::uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b) v = static_cast<std::uint16_t>((v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1);
      table_[i] = v;
    }
  }

  // One write of the sender; returns the receiver's answer.
  std::string Take(std::string_view bytes) {
    if (bytes == std::string_view("\x04", 1)) {
      ++eots;
      return ended ? std::string("\x06") : (ended = true, FinalReply);
    }
    if (bytes.size() != 133 || static_cast<std::uint8_t>(bytes[0]) != 0x01) {
      ++badBlocks;
      return "\x15";
    }
    const auto number = static_cast<std::uint8_t>(bytes[1]);
    const auto complement = static_cast<std::uint8_t>(bytes[2]);
    const std::string_view data = bytes.substr(3, 128);
    const std::uint16_t crc =
        static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes[131]) << 8) | static_cast<std::uint8_t>(bytes[132]));
    if (static_cast<std::uint8_t>(number + complement) != 255 || crc != Crc(data)) {
      ++badBlocks;
      return "\x15";
    }
    numbers.push_back(number);
    if (number == expected_) {
      received += data;
      expected_ = static_cast<std::uint8_t>(expected_ + 1);
    } else if (number == static_cast<std::uint8_t>(expected_ - 1)) {
      ++duplicates;  // our ACK was lost: acknowledge again, keep nothing
    } else {
      ++outOfSequence;
      return "\x15";
    }
    return "\x06";
  }

  std::uint16_t Crc(std::string_view data) const {
    std::uint16_t crc = 0;
    for (char c : data) crc = static_cast<std::uint16_t>((crc << 8) ^ table_[((crc >> 8) ^ static_cast<std::uint8_t>(c)) & 0xFF]);
    return crc;
  }

  std::string FinalReply = std::string("\x06\r\n>", 4);
  std::string received;
  std::vector<std::uint8_t> numbers;  // every accepted block's number, repeats included
  int eots = 0, badBlocks = 0, duplicates = 0, outOfSequence = 0;
  bool ended = false;

 private:
  std::array<std::uint16_t, 256> table_{};
  std::uint8_t expected_ = 1;
};

// The image as the receiver holds it: padded with 0x1A to whole blocks.
inline std::string PaddedImage(const std::string& image) {
  std::string padded = image;
  if (padded.size() % 128 != 0) padded.append(128 - padded.size() % 128, '\x1A');
  return padded;
}

}  // namespace dtu::test
