/*
 * Checks whether a configuration file would be sent as it is written. ConfigDrift writes the
 * loaded settings into an empty file and compares each parameter the file names, in FileOrder,
 * with what comes back. DriftText turns one mismatch into a message line through Shown, which
 * masks secret keys. ConfigProblems lists, in order, a value with a line break, each set line
 * holding a NUL, then every drift; an empty list means the file may be applied.
 */
#include "cli/ConfigDrift.h"

#include "cli/Verification.h"
#include "session/Scripts.h"
#include "vocab/ParameterTable.h"
#include "vocab/SettingsFile.h"
#include "vocab/SettingsStore.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

// A default no file value can be: tells a key that is absent.
constexpr std::string_view kAbsent = "\x01";

// A value on one line of a message: line breaks shown as \r and \n.
std::string Shown(const std::string& key, const std::string& gbk) {
  // Secret keys are masked before any decoding, so their value never reaches the message.
  if (IsSecret(key)) return "***";
  std::string text;
  // Any CR and LF left after EscapeControls are written as \r and \n, so the value stays on one
  // message line.
  for (char c : EscapeControls(GbkToUtf8(gbk))) {
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else text += c;
  }
  return '"' + text + '"';
}

}  // namespace

std::vector<TConfigDrift> ConfigDrift(const TSettings& settings, const TIniFile& file) {
  // Started empty, so only what WriteSettings writes is there; a key it leaves out reads back as
  // "" and counts as drift.
  TIniFile kept(file.FileName(), TIniFile::TStartEmpty{});
  WriteSettings(settings, kept);
  std::vector<TConfigDrift> drift;
  for (const TCmd cmd : FileOrder()) {
    const std::string_view section = FindParameter(cmd)->Section;
    const std::string_view key = CmdName(cmd);
    const std::string inFile = file.ReadString(section, key, kAbsent);
    // A key the file does not name is never drift, even when the settings hold a value for it.
    if (inFile == kAbsent) continue;
    const std::string back = kept.ReadString(section, key, "");
    if (back != inFile) drift.push_back({std::string(section), std::string(key), inFile, back});
  }
  return drift;
}

std::string DriftText(const TConfigDrift& drift) {
  const std::string said = drift.Key + ": the file says " + Shown(drift.Key, drift.InFile) + ", ";
  // An empty kept value means the window would send nothing for this key.
  if (drift.Kept.empty()) return said + "which is not a value of it; nothing would be sent for it";
  return said + Shown(drift.Key, drift.Kept) + " would be sent";
}

std::string NulProblem(std::string_view key) { return "the value of " + std::string(key) + " holds a NUL byte"; }

std::vector<std::string> ConfigProblems(const TSettings& settings, const TModuleFamily& family, const TIniFile& file) {
  std::vector<std::string> problems;
  if (const std::string key = SetValueWithLineBreak(settings, family); !key.empty())
    problems.push_back("the value of " + key + " holds a line break");
  for (const TSetLine& line : SetScript(settings, family))
    if (line.Value.find('\0') != std::string::npos) problems.push_back(NulProblem(CmdName(line.Cmd)));
  for (const TConfigDrift& d : ConfigDrift(settings, file)) problems.push_back(DriftText(d));
  return problems;
}

}  // namespace dtu::cli
