#pragma once
// The byte sequences by which the AT dialogue's blocks are classified.
// Compared as exact bytes, case included. The boot loader's texts, which are
// tried first, are in upgrade/BootLoaderTexts.h.
#include <string_view>

namespace dtu::markers {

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
