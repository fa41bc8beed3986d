// Writes the sample Cfg.ini of the Windows zip: every parameter at the
// parameter table's default (what the window holds without a Cfg.ini), the
// "System" keys at their defaults and the line at COM1, 115200 8N1, in the
// order and form dtuctl's `query -o` writes a file. Its hex flags are on, as
// in every file `query -o` writes (a module's reply gives its hex data as
// hex digits), so that the sample and such a file mean the same.
//   make_sample_config FILE
#include <cstdio>

#include "support/IniFile.h"
#include "vocab/ParameterTable.h"
#include "vocab/SettingsFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_config FILE\n");
    return 2;
  }
  using dtu::TIniFile;
  const TIniFile none("", TIniFile::TFromBytes{}, "");
  dtu::TSettings settings = dtu::SettingsFromIni(none);
  settings.HeartDtHex = true;
  settings.RegDtHex = true;
  TIniFile ini(argv[1], TIniFile::TStartEmpty{});
  dtu::WriteSystemKeys(dtu::TSystemKeys{}, settings, ini);
  dtu::WriteLineKeys({"COM1", "115200", "NONE", "8", "1", std::string(dtu::kPortFlowItems[0])}, ini);
  dtu::WriteSettings(settings, ini);
  const dtu::TIniSaveResult saved = ini.UpdateFile();
  if (!saved.ok) std::fprintf(stderr, "make_sample_config: %s: %s\n", saved.message.c_str(), saved.reason.c_str());
  return saved.ok ? 0 : 1;
}
