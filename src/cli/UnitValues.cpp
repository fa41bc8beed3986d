#include "cli/UnitValues.h"

#include <algorithm>

#include "cli/ConfigDrift.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "vocab/ParameterTable.h"
#include "vocab/SettingsFile.h"
#include "vocab/SettingsStore.h"

namespace dtu::cli {
namespace {

// A default no file value can be: tells a key that is absent.
constexpr std::string_view kAbsent = "\x01";

bool HoldsLineBreak(std::string_view value) { return value.find_first_of("\r\n") != std::string_view::npos; }

std::string LineBreakProblem(TCmd cmd) { return "the value of " + std::string(CmdName(cmd)) + " holds a line break"; }

// "KEY=\"value\"" for a message; a secret value as ***.
std::string Setting(TCmd cmd, std::string_view gbk) {
  const std::string key(CmdName(cmd));
  if (IsSecret(key)) return key + "=***";
  return key + "=\"" + EscapeForLine(GbkToUtf8(gbk)) + "\"";
}

// Why the value cannot be expanded, or empty; a secret's own text is not told.
std::string PlaceholderProblem(TCmd cmd, std::string_view value) {
  const std::string error = PlaceholderError(value);
  if (error.empty()) return {};
  if (IsSecret(CmdName(cmd))) return Setting(cmd, value) + ": a brace that is no placeholder ({{ and }} stand for { and })";
  return Setting(cmd, value) + ": " + error;
}

}  // namespace

std::vector<std::string> ValueProblems(const TSettings& settings, const TModuleFamily& family, const TIniFile& file) {
  std::vector<std::string> problems = ConfigProblems(settings, family, file);
  for (const TSetLine& line : SetScript(settings, family))
    if (!IsGbk(line.Value)) problems.push_back("the value of " + std::string(CmdName(line.Cmd)) + " is no GBK text");
  return problems;
}

std::vector<std::string> TUnitValues::Load(const TCliOptions& options, const TIniFile& config) {
  config_ = config;
  file_.reset();
  needed_.clear();
  if (!options.ValuesPath.empty()) {
    TValuesFile file;
    if (std::string why = ReadValuesFile(options.ValuesPath, file, options.Encoding); !why.empty()) return {why};
    file_ = std::move(file);
    needed_.push_back(file_->KeyColumn);
  }
  const auto need = [this](std::string_view value) {
    for (const TCmd cmd : PlaceholderNames(value))
      if (std::find(needed_.begin(), needed_.end(), cmd) == needed_.end()) needed_.push_back(cmd);
  };
  std::vector<std::string> problems;
  for (const TCmd cmd : FileOrder()) {
    const std::string value = config.ReadString(FindParameter(cmd)->Section, CmdName(cmd), kAbsent);
    if (value == kAbsent) continue;
    if (std::string problem = PlaceholderProblem(cmd, value); !problem.empty())
      problems.push_back(config.FileName() + ": " + problem);
    else
      need(value);
  }
  if (file_) {
    for (const TValuesRow& row : file_->Rows)
      for (std::size_t k = 0; k < file_->Keys.size(); ++k) {
        if (std::string problem = PlaceholderProblem(file_->Keys[k], row.Values[k]); !problem.empty())
          problems.push_back(file_->Path + " line " + std::to_string(row.Line) + ": " + problem);
        else
          need(row.Values[k]);
      }
  }
  if (!problems.empty() || !needed_.empty()) return problems;
  // Every unit gets the same: it can be checked now.
  for (const std::string& problem : Compose(nullptr, {}, TModuleFamily{}).Problems)
    problems.push_back(config.FileName() + ": " + problem);
  return problems;
}

TUnitSettings TUnitValues::Compose(const TValuesRow* row, const TUnitIdentity& identity,
                                   const TModuleFamily& family) const {
  TUnitSettings unit;
  if (!config_) return unit;
  TIniFile ini = *config_;
  // A value cut at its line break would not be the row's: refused, not written.
  if (row != nullptr && file_) {
    for (std::size_t k = 0; k < file_->Keys.size(); ++k) {
      const TCmd cmd = file_->Keys[k];
      if (HoldsLineBreak(row->Values[k])) unit.Problems.push_back(LineBreakProblem(cmd));
      else ini.WriteString(FindParameter(cmd)->Section, CmdName(cmd), TIniFile::ValueAsRead(row->Values[k]));
    }
  }
  for (const TCmd cmd : FileOrder()) {
    const std::string_view section = FindParameter(cmd)->Section;
    const std::string value = ini.ReadString(section, CmdName(cmd), kAbsent);
    if (value == kAbsent) continue;
    std::string missing;
    const std::string expanded = ExpandPlaceholders(value, identity, missing);
    if (!missing.empty()) {
      unit.Problems.push_back(std::string(CmdName(cmd)) + " names {" + missing + "}, which the module did not give");
      unit.IdentityMissing = true;
    } else if (HoldsLineBreak(expanded)) {
      unit.Problems.push_back(LineBreakProblem(cmd));
    } else if (expanded != value) {
      ini.WriteString(section, CmdName(cmd), expanded);
    }
  }
  if (!unit.Problems.empty()) return unit;
  unit.Settings = SettingsFromIni(ini);
  unit.Problems = ValueProblems(unit.Settings, family, ini);
  return unit;
}

}  // namespace dtu::cli
