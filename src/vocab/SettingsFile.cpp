/*
 * Moves the parameter settings between Cfg.ini and TSettings by walking FileOrder with each row's
 * section and default, and writes the "System" and "OpenUart" keys. Loading starts from
 * StartSettings, reads the ON/OFF flags first, then passes each file value through StoreValue in
 * file order, so a file value gets the same normalising and coupling rules as a module reply.
 */
#include "vocab/SettingsFile.h"

#include "vocab/ParameterTable.h"
#include "vocab/SettingsStore.h"

namespace dtu {
namespace {

constexpr std::string_view kSystem = "System";

std::string OnOff(bool on) { return on ? "ON" : "OFF"; }

// Only exactly "ON" or "OFF" changes the flag; a missing key reads the fallback, and any other
// text leaves the flag as it was.
void ReadFlag(const TIniFile& ini, std::string_view key, std::string_view fallback, bool& flag) {
  const std::string value = ini.ReadString(kSystem, key, fallback);
  if (value == "ON") flag = true;
  if (value == "OFF") flag = false;
}

}  // namespace

void ForEachFileValue(const TIniFile& ini, const std::function<void(TCmd cmd, const std::string& value)>& take) {
  for (const TCmd cmd : FileOrder()) {
    // Dereferenced without a check: every command FileOrder yields must have a table row.
    const TParameter& row = *FindParameter(cmd);
    take(cmd, ini.ReadString(row.Section, CmdName(cmd), row.Default));
  }
}

void ReadSettingFlags(const TIniFile& ini, TSettings& settings) {
  for (const TWindowSetting& s : WindowSettings()) {
    // Any key other than ShowMore goes to HexFlag, which maps every key except "RegDtHex" to
    // HeartDtHex.
    bool& flag = s.Key == kShowMoreKey ? settings.ShowMore : settings.HexFlag(s.Key);
    ReadFlag(ini, s.Key, s.Default, flag);
  }
}

TSettings SettingsFromIni(const TIniFile& ini) {
  TSettings settings = StartSettings();
  ReadSettingFlags(ini, settings);
  ForEachFileValue(ini, [&settings](TCmd cmd, const std::string& value) {
    StoreValue(settings, cmd, value);
    // After a socket's link type is read, the UDP rule runs again, so a socket held as "UDP,..."
    // forces the link type just read back to LONG, whichever of the two keys the file gives first.
    if (FindParameter(cmd)->Form != TWireForm::ItemToken) return;
    for (int socket = 0; socket < 4; ++socket)
      if (SocketCmds(socket).LinkType == cmd) KeepUdpLong(settings, socket);
  });
  return settings;
}

void WriteSettings(const TSettings& settings, TIniFile& ini) {
  for (const TCmd cmd : FileOrder()) {
    const TParameter& row = *FindParameter(cmd);
    const std::string& value = settings[cmd];
    const bool choice = row.Form == TWireForm::WorkMode || row.Form == TWireForm::ItemToken;
    // An empty work mode or list selection writes nothing, so the file keeps whatever that key
    // held before.
    if (choice && value.empty()) continue;
    ini.WriteString(row.Section, CmdName(cmd), value);
  }
}

bool HoldsParameterKey(const TIniFile& ini) {
  // A value of this one control byte is taken for no value.
  const std::string absent = "\x01";
  // ReadString gives back the sentinel only for a missing key, so the first read that differs
  // shows that a parameter key is present.
  for (const TCmd cmd : FileOrder())
    if (ini.ReadString(FindParameter(cmd)->Section, CmdName(cmd), absent) != absent) return true;
  return false;
}

void WriteSystemKeys(const TSystemKeys& keys, const TSettings& settings, TIniFile& ini) {
  ini.WriteString(kSystem, "Language", keys.Chinese ? "1" : "0");
  ini.WriteString(kSystem, "ReadTimeHelp", keys.Hints ? "1" : "0");
  // Ctrl+Enter is stored as 2, not 0.
  ini.WriteString(kSystem, "SendShortCutTag", keys.SendWithEnter ? "1" : "2");
  ini.WriteString(kSystem, kHeartHexKey, OnOff(settings.HeartDtHex));
  ini.WriteString(kSystem, kRegHexKey, OnOff(settings.RegDtHex));
  ini.WriteString(kSystem, kShowMoreKey, OnOff(settings.ShowMore));
  ini.WriteString(kSystem, "HdVerSign", HdVerSignName(keys.Sign));
  ini.WriteString(kSystem, "FastReplies", OnOff(keys.FastReplies));
}

void WriteLineKeys(const TLineKeys& keys, TIniFile& ini) {
  ini.WriteString("OpenUart", "ComName", keys.ComName);
  ini.WriteString("OpenUart", "BaudRate", keys.BaudRate);
  ini.WriteString("OpenUart", "Parity", keys.Parity);
  ini.WriteString("OpenUart", "Data", keys.Data);
  ini.WriteString("OpenUart", "Stop", keys.Stop);
  ini.WriteString("OpenUart", "Flow", keys.Flow);
}

}  // namespace dtu
