#pragma once
// The keys of a configuration file that hold a module parameter, each in the
// section the loader reads it from. The window's own settings ("System",
// "OpenUart") are not among them.
#include <span>
#include <string_view>

#include "params/IniFile.h"

namespace dtu {

struct TConfigKey {
  std::string_view Section;
  std::string_view Key;
};

std::span<const TConfigKey> ParameterKeys();

// True when the file holds at least one of them. A file without any would
// set every parameter to its default.
bool HoldsParameterKey(const TIniFile& ini);

}  // namespace dtu
