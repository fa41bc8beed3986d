#include "cli/StationValues.h"

#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "support/RegularFile.h"

namespace dtu::cli {
namespace {

std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

}  // namespace

TStationValues::TStationValues(const TUnitValues& values)
    : values_(values), provisioned_(values.File() ? values.File()->KeyColumn : TCmd::SN) {}

std::string TStationValues::ReadLog(const std::string& path, const std::string& logName,
                                    std::vector<std::string>& notes) {
  logName_ = logName;
  std::string text;
  if (const TFileFailure failed = ReadRegularFile(path, text)) return failed.reason;
  for (const int line : provisioned_.TakeLog(text, logName))
    notes.push_back("the log " + logName + " line " + std::to_string(line) +
                    " tells of a pass but is no whole record; skipped");
  return {};
}

TStationValues::TSettled TStationValues::Settle(int unit, const TUnitIdentity& identity,
                                                const TModuleFamily& family) {
  TSettled settled;
  const TValuesRow* row = nullptr;
  if (const TValuesFile* file = values_.File()) {
    const std::string keyName(CmdName(file->KeyColumn));
    const std::string& key = identity.Of(file->KeyColumn);
    if (key.empty()) {
      settled.Failure = "the module gave no " + keyName + " to pick its row in " + file->Path;
      return settled;
    }
    row = file->Find(key);
    if (row == nullptr) {
      settled.Failure = "no row for " + keyName + " " + Shown(key) + " in " + file->Path;
      return settled;
    }
    if (std::string used = provisioned_.Provisioned(key); !used.empty()) {
      if (!retest_) {
        settled.Failure = std::move(used) + "; pass --retest to provision it again";
        return settled;
      }
      settled.Retest = true;
    }
    if (const auto held = held_.find(key); held != held_.end()) {
      settled.Failure = "the row for " + keyName + " " + Shown(key) + " is held by unit " +
                        std::to_string(held->second) + ", under way";
      return settled;
    }
    held_.emplace(key, unit);
    settled.Row.emplace();
    for (std::size_t k = 0; k < file->Keys.size(); ++k)
      settled.Row->emplace_back(CmdName(file->Keys[k]), row->Values[k]);
  }
  TUnitSettings composed = values_.Compose(row, identity, family);
  if (!composed.Problems.empty()) {
    settled.Failure = Joined(composed.Problems);
    return settled;
  }
  settled.LeftOut = values_.LeftOut(composed.Settings, family);
  if (!settled.LeftOut.RowValues.empty()) {
    std::vector<TNotSent> rowKeys;
    for (const TSentValue& value : settled.LeftOut.RowValues)
      for (const TNotSent& n : settled.LeftOut.Keys)
        if (n.Key == value.Key) rowKeys.push_back(n);
    settled.Failure = "the row's values would not be sent: " + NotSentText(rowKeys);
    return settled;
  }
  settled.Settings = std::move(composed.Settings);
  return settled;
}

void TStationValues::UnitDone(const TUnitRecord& record) {
  for (auto held = held_.begin(); held != held_.end();) {
    if (held->second == record.Unit) held = held_.erase(held);
    else ++held;
  }
  if (values_.File() && record.Result == TUnitResult::Pass) provisioned_.Passed(record, logName_);
}

}  // namespace dtu::cli
