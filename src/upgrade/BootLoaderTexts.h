#pragma once
// What the module's boot loader prints, byte for byte, and the answers it expects.
#include <cstdint>
#include <string_view>

namespace dtu {

// Contained in a received block: the boot loader's menu.
inline constexpr std::string_view BootMenuText =
    "\r\n'F': update firmware\r\n'G': run application\r\n'R': restart module\r\n>";
// Contained in a received block: the question after "F".
inline constexpr std::string_view UpgradeQuestionText = "F\r\nSure to update, 'Y' or 'N'\r\n>";
// The whole received block: the confirmation after "Y".
inline constexpr std::string_view UpgradeConfirmText = "Y\r\n";
// The boot loader's single reply to the final EOT, in one block.
inline constexpr std::string_view UpgradeFinalReply = "\x06\r\n>";

inline constexpr std::string_view MenuAnswerText = "F";
inline constexpr std::string_view QuestionAnswerText = "Y";
inline constexpr std::uint8_t RestartCommandByte = 'R';

}  // namespace dtu
