#pragma once
// Cfg.ini and the settings: the parameter sections map to and from settings
// through the parameter table, byte for byte as the window reads and writes
// them; the "System" and "OpenUart" sections through small structs.
#include <functional>
#include <string>
#include <string_view>

#include "support/IniFile.h"
#include "vocab/ModuleFamily.h"
#include "vocab/Settings.h"

namespace dtu {

// Each parameter key in the file's order, with the file's text or the
// table's default when the file has none.
void ForEachFileValue(const TIniFile& ini, const std::function<void(TCmd cmd, const std::string& value)>& take);

// The hex and advanced flags of the "System" section ("ON" / "OFF"; any other
// text keeps the flag as it is).
void ReadSettingFlags(const TIniFile& ini, TSettings& settings);

// The settings the window holds after loading the file at start: the flags,
// then every parameter in the file's order (StoreValue, UDP's long
// connection kept after the file's link type).
TSettings SettingsFromIni(const TIniFile& ini);

// The parameter sections in the file's order. A work mode of none and a list
// without a selection leave their key as the file has it.
void WriteSettings(const TSettings& settings, TIniFile& ini);

// True when the file holds at least one parameter key. A file without any
// would set every parameter to its default.
bool HoldsParameterKey(const TIniFile& ini);

// The "System" section.
struct TSystemKeys {
  bool Chinese = false;
  bool Hints = true;            // ReadTimeHelp
  bool SendWithEnter = false;   // SendShortCutTag 1; else 2 (Ctrl+Enter)
  THdVerSign Sign = THdVerSign::HdKind3;
  bool FastReplies = true;
};
void WriteSystemKeys(const TSystemKeys& keys, const TSettings& settings, TIniFile& ini);

// The "OpenUart" section: the port and its line, as the lists show them.
struct TLineKeys {
  std::string ComName, BaudRate, Parity, Data, Stop, Flow;
};
void WriteLineKeys(const TLineKeys& keys, TIniFile& ini);

}  // namespace dtu
