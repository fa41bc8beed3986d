#pragma once
// Where the tool keeps Cfg.ini and lang.txt.
#include <string>
#include <string_view>

namespace dtu {

// The folder of the running program file, ending in '/'.
std::string ProgramFolder();

// The program's folder when it is writable; otherwise the user's XDG config
// folder for the tool ($XDG_CONFIG_HOME/dtuconf or ~/.config/dtuconf), created
// on demand (MakePrivateFolder). Always ends in '/'.
std::string AppDataFolder();

// The choice AppDataFolder makes for the given program folder (ending in '/').
std::string AppDataFolderFor(std::string_view programFolder);

// Creates the folder and any missing parent with mode 0700: the tool's files
// hold the module's command password. An existing folder is left as it is.
// 0, or the errno of the step that failed.
int MakePrivateFolder(const std::string& folder);

}  // namespace dtu
