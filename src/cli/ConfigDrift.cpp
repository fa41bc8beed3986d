#include "cli/ConfigDrift.h"

#include "cli/Verification.h"
#include "engine/Scripts.h"
#include "params/ConfigFile.h"
#include "params/ConfigKeys.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

// A default no file value can be: tells a key that is absent.
constexpr std::string_view kAbsent = "\x01";

// A value on one line of a message: line breaks shown as \r and \n.
std::string Shown(const std::string& key, const std::string& gbk) {
  if (key == kHiddenKey) return "***";
  std::string text;
  for (char c : EscapeControls(GbkToUtf8(gbk))) {
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else text += c;
  }
  return '"' + text + '"';
}

}  // namespace

std::vector<TConfigDrift> ConfigDrift(TFrm_Main& form, const TIniFile& file) {
  TIniFile kept(file.FileName(), TIniFile::TStartEmpty{});
  WriteConfigKeys(form, kept);
  std::vector<TConfigDrift> drift;
  for (const TConfigKey& key : ParameterKeys()) {
    const std::string inFile = file.ReadString(key.Section, key.Key, kAbsent);
    if (inFile == kAbsent) continue;
    const std::string back = kept.ReadString(key.Section, key.Key, "");
    if (back != inFile) drift.push_back({std::string(key.Section), std::string(key.Key), inFile, back});
  }
  return drift;
}

std::string DriftText(const TConfigDrift& drift) {
  const std::string said = drift.Key + ": the file says " + Shown(drift.Key, drift.InFile) + ", ";
  if (drift.Kept.empty()) return said + "which is not a value of it; nothing would be sent for it";
  return said + Shown(drift.Key, drift.Kept) + " would be sent";
}

std::vector<std::string> ConfigProblems(TFrm_Main& form, const TIniFile& file) {
  std::vector<std::string> problems;
  if (const std::string key = SetValueWithLineBreak(form); !key.empty())
    problems.push_back("the value of " + key + " holds a line break");
  for (const TConfigDrift& d : ConfigDrift(form, file)) problems.push_back(DriftText(d));
  return problems;
}

}  // namespace dtu::cli
