#pragma once
// The command password's values kept out of what dtuctl shows and records:
// a set line "AT+CMDPW=...", a reply "+CMDPW:...", a Cfg.ini line
// "CMDPW=...", wherever they stand in a text.
#include <string>
#include <string_view>

namespace dtu::cli {

// `text` with the value after every "CMDPW=" and "CMDPW:" (the name in any
// ASCII case) up to the line's end replaced by "***".
std::string MaskSecrets(std::string_view text);

}  // namespace dtu::cli
