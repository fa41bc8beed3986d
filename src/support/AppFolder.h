#pragma once
// Where the tool keeps Cfg.ini and lang.txt.
#include <string>
#include <string_view>

namespace dtu {

// The folder of the running program file, ending in the separator.
std::string ProgramFolder();

// What tells an installed program from a copy run from a folder of its own.
struct TInstallSigns {
  std::string_view PathVariable;  // $PATH
  std::string_view Home;          // the user's home folder
  bool DataBesidePrefix = false;  // <folder>/../share/dtuconf/ is a folder
  std::string_view ProgramFiles = {};  // Windows: %ProgramFiles%; a second one (x86) after a ';'
};

// Whether a program in `programFolder` is an installed one: the folder is a
// standard binary folder (/usr/bin, /usr/local/bin, /bin, the sbin folders,
// anything under /opt/, ~/.local/bin) or one of $PATH, or the installed data
// lies beside its prefix. On Windows: the folder lies under %ProgramFiles%,
// or the installed data lies beside its prefix. Decided on the names alone.
bool IsInstalledProgramFolder(std::string_view programFolder, const TInstallSigns& signs);

// Where the tool keeps Cfg.ini and lang.txt: an installed program (see
// IsInstalledProgramFolder), root included, in the user's XDG config folder
// for the tool ($XDG_CONFIG_HOME/dtuconf or ~/.config/dtuconf; on Windows
// %APPDATA%\dtuconf), created on demand (MakePrivateFolder); a copy run
// from a folder of its own beside itself, unless that folder cannot be
// written, when the config folder takes over. Always ends in the separator.
std::string AppDataFolder();

// The choice AppDataFolder makes for the given program folder, with the
// signs of installation read from the environment and the files.
std::string AppDataFolderFor(std::string_view programFolder);

// Creates the folder and any missing parent with mode 0700: the tool's files
// hold the module's command password (on Windows the folder takes the access
// of the user's profile folder it is made in). An existing folder is left
// as it is. 0, or the errno of the step that failed.
int MakePrivateFolder(const std::string& folder);

}  // namespace dtu
