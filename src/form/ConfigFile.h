#pragma once
// Cfg.ini: the window's device parameters and user settings between runs.
// Read once while the main window is created, written once when it closes.
//
// Every device parameter is loaded through the store operation that applies
// the module's reply for it, so a value in the file has the effect the same
// text would have as the module's answer, reactions included.
#include <memory>
#include <string>
#include <string_view>

#include "support/IniFile.h"
#include "serial/PortList.h"

namespace dtu {

class TFrm_Main;

inline constexpr std::string_view kConfigFileName = "Cfg.ini";

// Where the loader finds the file and the serial ports.
struct TConfigFileSetup {
  std::string Folder;    // ends in '/'; empty: AppDataFolder()
  TPortLister ListPorts;  // empty: DiscoverSerialPorts()
};

// Folder + "Cfg.ini"; an empty folder means AppDataFolder().
std::string ConfigFilePath(const std::string& folder = {});

// Creates the configuration file object (ConfigFile) and applies every key
// to the form, section by section: "System", "OpenUart" (after refilling the
// port list), "WKMOD", "Socket", "Heart", "Reg", "HTTPD", "SMS", "Base".
// Missing keys and values their form cannot use take the documented default
// or change nothing; nothing is reported. Sets the language flag of
// LangTable when the table exists, and the engine's HardwareSign (a name of
// no hardware family keeps the current one). The returned object is kept
// until SaveConfigFile has run, then released; its save creates a missing
// folder (mode 0700).
std::unique_ptr<TIniFile> LoadConfigFile(TFrm_Main& form, const TConfigFileSetup& setup = {});

// The loader's work on a file already read (an empty one gives every default).
void ApplyConfigFile(TFrm_Main& form, const TIniFile& ini, const TPortLister& listPorts = {});

// Writes every key from the form's current state into `configFile` in the
// save order (keys of lists without a selection, and "WKMOD" with no mode,
// are left as the file had them), then sets them into the file as it is on
// disk now and replaces it in one step (TIniFile::UpdateFile). A refused
// write leaves the previous file whole, shows "Unable to write to <path>"
// and, on a second line, the system's reason through
// form.Services.ShowMessage and returns false; the writes stay in
// `configFile`, so a later call can retry.
bool SaveConfigFile(TFrm_Main& form, TIniFile& configFile);

// The key writes of SaveConfigFile alone, into memory: the file on disk is
// not touched (TIniFile::Content() gives the text).
void WriteConfigKeys(TFrm_Main& form, TIniFile& configFile);

}  // namespace dtu
