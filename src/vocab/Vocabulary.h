#pragma once
// The module's AT command vocabulary and its hardware families.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dtu {

// AT command names. The enumerator name is the wire name; Vocabulary.cpp
// lists the names in this order. The query script keeps its own order
// (QueryOrder), so the enumerators' order carries no meaning on the wire.
enum class TCmd : std::uint8_t {
  H, E, Z, VER, HDVER, ENTM, SN, ICCID, MEID, IMEI,
  STMSG, RELD, CLEAR, CFGTF, WKMOD, CMDPW, UART, RFCEN, UARTFT, UARTFL,
  APN, SOCKA, SOCKB, SOCKAEN, SOCKBEN, SOCKASL, SOCKBSL, SOCKALK, SOCKBLK, SOCKATO,
  SOCKBTO, SOCKC, SOCKD, SOCKCEN, SOCKDEN, SOCKCSL, SOCKDSL, SOCKCLK, SOCKDLK, SOCKCTO,
  SOCKDTO, SOCKIND, REGEN, REGTP, REGID, REGDT, REGSND, HEARTEN, HEARTDT, HEARTSND,
  HEARTTM, HTPTP, HTPURL, HTPSV, HTPHD, HTPTO, HTPFLT, DSTNUM, SMSFLT, SMSPH,
  CLOUD, CSQ, ID,
};
inline constexpr int kCmdCount = 63;

// Hardware family of the connected module.
enum class THdVerSign : std::uint8_t { HdUnknown = 0, HdKind1 = 1, HdKind2 = 2, HdKind3 = 3 };

// The wire name of a command, e.g. "WKMOD".
std::string_view CmdName(TCmd cmd);

// The command whose name equals `name` as a whole, ASCII letters compared
// regardless of case; none for any other text, the empty text included.
std::optional<TCmd> CmdFromName(std::string_view name);

// "HdUnknown", "HdKind1", "HdKind2", "HdKind3".
std::string_view HdVerSignName(THdVerSign value);

// The value named (ASCII case ignored), or 255 when the text names none.
std::uint8_t HdVerSignFromName(std::string_view name);

}  // namespace dtu
