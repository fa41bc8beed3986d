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

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// While its hex flag is on, a hex data value goes out as it stands, and the
// module takes nothing but pairs of hex digits ("+ERR:4" otherwise). The
// literal parts of a value with placeholders are checked at start (`whole`
// false), the whole value per unit. Empty when it may go out.
std::string HexProblem(const TSettings& settings, TCmd cmd, std::string_view value, bool whole) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr || row->Form != TWireForm::HexData || !settings.HexFlag(row->HexFlag)) return {};
  std::string none;
  const std::string text = whole ? std::string(value) : ExpandPlaceholders(value, {}, none);
  const bool digits = std::all_of(text.begin(), text.end(), IsHexDigit);
  if (digits && (text.size() % 2 == 0 || (!whole && !PlaceholderNames(value).empty()))) return {};
  const std::string flag(row->HexFlag);
  return Setting(cmd, value) + " is not hex digits in pairs, yet " + flag +
         "=ON in [System] sends it as it stands; with " + flag + "=OFF it is sent as text";
}

// The row's cells into `ini` as the text after "KEY=" there; the problems
// of the cells left out. A value cut at its line break would not be the
// row's: refused, not written.
std::vector<std::string> WriteRow(const TValuesFile& file, const TValuesRow& row, TIniFile& ini) {
  std::vector<std::string> problems;
  for (std::size_t k = 0; k < file.Keys.size(); ++k) {
    const TCmd cmd = file.Keys[k];
    if (HoldsLineBreak(row.Values[k])) problems.push_back(LineBreakProblem(cmd));
    else ini.WriteString(FindParameter(cmd)->Section, CmdName(cmd), TIniFile::ValueAsRead(row.Values[k]));
  }
  return problems;
}

}  // namespace

std::vector<std::string> ValueProblems(const TSettings& settings, const TModuleFamily& family, const TIniFile& file) {
  std::vector<std::string> problems = ConfigProblems(settings, family, file);
  for (const TSetLine& line : SetScript(settings, family))
    if (!IsGbk(line.Value)) problems.push_back("the value of " + std::string(CmdName(line.Cmd)) + " is no GBK text");
  for (const TParameter& row : ParameterTable())
    if (std::string problem = HexProblem(settings, row.Cmd, settings[row.Cmd], true); !problem.empty())
      problems.push_back(std::move(problem));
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
  // The hex flags are the configuration's: a values file holds parameters only.
  const TSettings flags = SettingsFromIni(config);
  // The value's own problem, or empty; its placeholders noted as needed.
  const auto check = [&](TCmd cmd, std::string_view value) {
    if (value.find('\0') != std::string_view::npos) return NulProblem(CmdName(cmd));
    if (std::string problem = PlaceholderProblem(cmd, value); !problem.empty()) return problem;
    need(value);
    return HexProblem(flags, cmd, value, false);
  };
  std::vector<std::string> problems;
  for (const TCmd cmd : FileOrder()) {
    const std::string value = config.ReadString(FindParameter(cmd)->Section, CmdName(cmd), kAbsent);
    if (value == kAbsent) continue;
    if (std::string problem = check(cmd, value); !problem.empty()) problems.push_back(config.FileName() + ": " + problem);
  }
  if (file_) {
    for (const TValuesRow& row : file_->Rows)
      for (std::size_t k = 0; k < file_->Keys.size(); ++k)
        if (std::string problem = check(file_->Keys[k], row.Values[k]); !problem.empty())
          problems.push_back(file_->Path + " line " + std::to_string(row.Line) + ": " + problem);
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
  if (row != nullptr && file_) unit.Problems = WriteRow(*file_, *row, ini);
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

TLeftOutValues TUnitValues::LeftOut(const TSettings& settings, const TModuleFamily& family) const {
  return LeftOutValues(settings, family, config_ ? FileKeys(*config_) : std::vector<TCmd>{},
                       file_ ? file_->Keys : std::vector<TCmd>{});
}


TUnitValues::TStartCheck TUnitValues::CheckLeftOut(bool basicOnly) const {
  TStartCheck check;
  if (!config_) return check;
  const std::string configName = config_->FileName();
  std::vector<TNotSent> advanced, placeholders;
  for (const TNotSent& n : NotSent(SettingsFromIni(*config_), FileKeys(*config_))) {
    const std::string value = config_->ReadString(FindParameter(*CmdFromName(n.Key))->Section, n.Key, "");
    // ShowMore and a group's switch are choices of the file that --basic-only
    // accepts; a work mode's keys stay apart unless they were meant per unit.
    const bool chosen = n.By == TLeftOutBy::ShowMore || n.By == TLeftOutBy::Need;
    if (basicOnly) check.Accepted.push_back(n);
    else if (chosen) advanced.push_back(n);
    else if (!PlaceholderNames(value).empty()) placeholders.push_back(n);
    else check.Accepted.push_back(n);
  }
  if (!advanced.empty())
    check.Refusals.push_back(configName + ": " + NotSentText(advanced) +
                             "; set ShowMore=ON in [System] or switch the group on to send them, or pass "
                             "--basic-only to provision without them");
  if (!placeholders.empty())
    check.Refusals.push_back(configName + ": " + NotSentText(placeholders) +
                             "; their placeholders exist only to be sent: switch the group on or take the key out");
  if (!file_) return check;
  // Rows with the same keys left out for the same reasons make one line.
  std::vector<std::pair<std::string, std::vector<int>>> same;  // text, lines
  for (const TValuesRow& row : file_->Rows) {
    TIniFile ini = *config_;
    WriteRow(*file_, row, ini);
    const std::string text = NotSentText(NotSent(SettingsFromIni(ini), file_->Keys));
    if (text.empty()) continue;
    auto group = std::find_if(same.begin(), same.end(), [&text](const auto& g) { return g.first == text; });
    if (group == same.end()) same.push_back({text, {row.Line}});
    else group->second.push_back(row.Line);
  }
  for (const auto& [text, lines] : same) {
    std::string where = file_->Path + " line " + std::to_string(lines.front());
    if (lines.size() > 1) where += " (and " + std::to_string(lines.size() - 1) + " more)";
    check.Refusals.push_back(where + ": " + text + "; a values row exists only to be sent: switch the group on (or ShowMore=ON) in " +
                             configName + ", or take the column out (--basic-only does not accept it)");
  }
  return check;
}

}  // namespace dtu::cli
