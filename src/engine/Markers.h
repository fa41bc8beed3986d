#pragma once
// The byte sequences by which received blocks are classified. Compared as
// exact bytes, case included.
#include <string_view>

namespace dtu::markers {

// Contained in the block: the boot loader's menu.
inline constexpr std::string_view BootMenu =
    "\r\n'F': update firmware\r\n'G': run application\r\n'R': restart module\r\n>";
// Contained in the block: the boot loader asks to confirm the update.
inline constexpr std::string_view UpgradeQuestion = "F\r\nSure to update, 'Y' or 'N'\r\n>";
// The whole block: the boot loader confirms the update.
inline constexpr std::string_view UpgradeConfirmation = "Y\r\n";

// Contained in the block.
inline constexpr std::string_view Error = "+ERR:";
inline constexpr std::string_view ReplyStart = "\r\n+";
inline constexpr std::string_view ReplySeparator = ":";
inline constexpr std::string_view ReplyEnd = "\r\n\r\n";
inline constexpr std::string_view Success = "\r\nOK\r\n\r\n";
inline constexpr std::string_view ConfigEntered = "a+ok\r\n";

// The whole block: the answers to the entry sequence "+++" and "a".
inline constexpr std::string_view AnswerToPlus = "a";
inline constexpr std::string_view AnswerToA = "+ok\r\n";

}  // namespace dtu::markers
