#pragma once
// The secret parameters' values (the command password) kept out of what the
// tools show and record: a set line "AT+NAME=...", a reply "+NAME:...", a
// Cfg.ini line "NAME=...", wherever they stand in a text.
#include <string>
#include <string_view>

namespace dtu {

// `text` with the value after every secret name and "=" or ":" (the name in
// any ASCII case) up to the line's end replaced by "***".
std::string MaskSecrets(std::string_view text);

}  // namespace dtu
