#pragma once
// The module's parameters as plain values, by command: what the window shows,
// what Cfg.ini keeps and what the set script sends, without any control.
// Values are GBK bytes as the file keeps them: the hex data rows hold hex
// digits while their hex flag is on and plain text while it is off (the set
// script sends their hex form either way).
#include <array>
#include <string>
#include <string_view>

#include "vocab/Vocabulary.h"

namespace dtu {

struct TSettings {
  std::array<std::string, kCmdCount> Values;
  bool HeartDtHex = false;  // the heartbeat data is held as hex digits
  bool RegDtHex = false;    // the user registration data is held as hex digits
  bool ShowMore = false;    // the advanced parameters are sent too

  const std::string& operator[](TCmd cmd) const { return Values[static_cast<std::size_t>(cmd)]; }
  std::string& operator[](TCmd cmd) { return Values[static_cast<std::size_t>(cmd)]; }
  // The flag a HexData row names by its Cfg.ini key.
  bool& HexFlag(std::string_view key) { return key == "RegDtHex" ? RegDtHex : HeartDtHex; }
  bool HexFlag(std::string_view key) const { return key == "RegDtHex" ? RegDtHex : HeartDtHex; }

  bool operator==(const TSettings&) const = default;
};

}  // namespace dtu
