#pragma once
// A configuration file read as the window reads it and written back as the
// window writes it: a parameter value that does not come back as the file
// has it would not be sent as written (a work mode the window does not know,
// a socket address it cannot take apart, a list item it does not offer), so
// the run that sends it is refused instead of sending something else.
#include <string>
#include <string_view>
#include <vector>

#include "support/IniFile.h"
#include "vocab/ModuleFamily.h"
#include "vocab/Settings.h"

namespace dtu::cli {

struct TConfigDrift {
  std::string Section;
  std::string Key;
  std::string InFile;  // GBK, as the file has it
  std::string Kept;    // GBK, as the window keeps it (and would send it)
};

// `settings` hold `file` as loaded (SettingsFromIni); each parameter key the
// file names whose value the settings give back otherwise, in the file's order.
std::vector<TConfigDrift> ConfigDrift(const TSettings& settings, const TIniFile& file);

// For people, one line: 'HTPTP: the file says "PUT", "" would be sent';
// secret values as ***.
std::string DriftText(const TConfigDrift& drift);

// "the value of APN holds a NUL byte": a NUL would go out inside its set
// line, where a module takes it for the end of the text or refuses it.
std::string NulProblem(std::string_view key);

// Why `file`, loaded into `settings`, must not be applied, a line each: a
// value that holds a line break (it would go out as a line of its own), each
// value sent that holds a NUL byte, then every drift. Empty when it may be
// applied.
std::vector<std::string> ConfigProblems(const TSettings& settings, const TModuleFamily& family, const TIniFile& file);

}  // namespace dtu::cli
