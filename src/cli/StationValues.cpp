/*
 * Chooses the values-file row for a unit's identity and composes the unit's settings, refusing any
 * row already passed or held by another unit. With a shared record log, ReadLog first reads the
 * passes already in it and opens the claims file beside it. After that, each Settle calls CatchUp
 * and then Hold under the log's lock, so reading the log, checking the row and claiming it happen
 * as one step. A held row stays in held_, keyed by its GBK identity, until UnitDone for that unit
 * number, which releases the claim and records a pass.
 */
#include "cli/StationValues.h"

#include <algorithm>

#include "support/ControlEscape.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

// Joins the lines with "; " between them, so {"a", "b"} gives "a; b" and an empty vector gives "".
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

}  // namespace

// Passes are recorded against the values file's key column, or against SN when there is no file.
TStationValues::TStationValues(const TUnitValues& values)
    : values_(values), provisioned_(values.File() ? values.File()->KeyColumn : TCmd::SN) {}

std::string TStationValues::ReadLog(TRecordLog& log, const std::string& stationId, const std::string& host,
                                    std::vector<std::string>& notes) {
  log_ = &log;
  logName_ = log.Name();
  // Beside the file itself: a station that names it by a link finds the same claims.
  if (std::string why = claims_.Open(log.FilePath(), stationId, host); !why.empty())
    return "cannot keep the rows under way in " + log.FilePath() + ".claims: " + why;
  std::string why;
  // On this first look read_ is 0, so CatchUp reads the whole log.
  log.WhileLocked([&] { why = CatchUp(notes); });
  return why;
}

std::string TStationValues::CatchUp(std::vector<std::string>& notes) {
  std::string bytes;
  bool again = log_->Replacements() != replacements_;
  if (again) {
    notes.push_back("the log " + logName_ +
                    " was replaced by another file or removed: the records go to the file under its name now, and the passes it holds are read");
  } else if (read_ > 0) {
    // Reads from one byte before read_, so the byte at read_ - 1 must still be the '\n' that ended
    // the last whole line. With read_ = 120, byte 119 must be '\n'.
    if (std::string why = log_->ReadFrom(read_ - 1, bytes); !why.empty()) return why;
    // What was read must still end where it ended.
    if (bytes.empty() || bytes.front() != '\n') {
      again = true;
      notes.push_back("the log " + logName_ +
                      " is shorter than when it was read, or was rewritten: it is read again from its start");
    } else {
      // That line end was already counted in linesRead_, so it is dropped.
      bytes.erase(0, 1);
    }
  }
  // A full re-read starts the offsets and line count again from zero.
  if (again || read_ == 0) {
    replacements_ = log_->Replacements();
    read_ = 0;
    linesRead_ = 0;
    if (std::string why = log_->ReadFrom(0, bytes); !why.empty()) return why;
  }
  // A line without its line end is no record yet: it is read again next time.
  const std::size_t whole = bytes.rfind('\n');
  if (whole == std::string::npos) return {};
  // Trailing text after the last '\n' is dropped so that read_ moves only by whole lines. For
  // example, "a\nb" is cut to "a\n" and read_ grows by 2.
  bytes.resize(whole + 1);
  // TakeLog numbers lines within this chunk, and adding linesRead_ turns them into line numbers in
  // the log.
  for (const int line : provisioned_.TakeLog(bytes, logName_))
    notes.push_back("the log " + logName_ + " line " + std::to_string(linesRead_ + line) +
                    " tells of a pass but is no whole record; skipped");
  read_ += bytes.size();
  linesRead_ += static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
  return {};
}

std::string TStationValues::Hold(int unit, const std::string& key, const std::string& keyName, TSettled& settled) {
  // The checks run in this order: an earlier pass (allowed only with --retest), then this
  // station's own holds, then other stations' claims. The row is held only when all three allow
  // it.
  if (std::string used = provisioned_.Provisioned(key); !used.empty()) {
    if (!retest_) return std::move(used) + "; pass --retest to provision it again";
    settled.Retest = true;
  }
  // This is set before the hold checks, so it is filled in even when the hold is refused.
  settled.PassedWithoutRow = provisioned_.PassedWithoutRow(key);
  const std::string row = "the row for " + keyName + " " + Shown(key);
  if (const auto held = held_.find(key); held != held_.end())
    return row + " is held by unit " + std::to_string(held->second) + ", under way";
  if (claims_.IsOpen()) {
    std::string elsewhere;
    // The claims file takes the key in UTF-8, while held_ keeps it in GBK.
    if (std::string why = claims_.Take(GbkToUtf8(key), elsewhere); !why.empty())
      return "cannot note " + row + " as under way in " + claims_.Path() + ": " + why;
    if (!elsewhere.empty()) return row + " is under way " + elsewhere + ", sharing the log " + logName_;
  }
  held_.emplace(key, unit);
  return {};
}

TStationValues::TSettled TStationValues::Settle(int unit, const TUnitIdentity& identity,
                                                const TModuleFamily& family) {
  TSettled settled;
  const TValuesRow* row = nullptr;
  if (const TValuesFile* file = values_.File()) {
    const std::string keyName(CmdName(file->KeyColumn));
    const std::string& key = identity.Of(file->KeyColumn);
    // A missing key fails before any lookup in the file.
    if (key.empty()) {
      settled.Failure = "the module gave no " + keyName + " to pick its row in " + file->Path;
      return settled;
    }
    row = file->Find(key);
    if (row == nullptr) {
      settled.Failure = "no row for " + keyName + " " + Shown(key) + " in " + file->Path;
      return settled;
    }
    // With no log there is no lock to take and no other station to catch up with.
    if (log_ == nullptr) {
      settled.Failure = Hold(unit, key, keyName, settled);
    } else {
      // The look at the log, the checks and the claim are one step among
      // the stations that share it.
      std::vector<std::string> notes;
      log_->WhileLocked([&] {
        if (std::string why = CatchUp(notes); !why.empty())
          settled.Failure = "cannot read the log " + logName_ + ": " + why;
        else
          settled.Failure = Hold(unit, key, keyName, settled);
      });
      // Notes are reported after the lock is released.
      if (OnNote)
        for (const std::string& note : notes) OnNote(note);
    }
    if (!settled.Failure.empty()) return settled;
    settled.Row.emplace();
    // Each key name is paired with the row value at the same index as in file->Keys.
    for (std::size_t k = 0; k < file->Keys.size(); ++k)
      settled.Row->emplace_back(CmdName(file->Keys[k]), row->Values[k]);
  }
  // With no values file, row stays null and only the identity and family fill the settings.
  TUnitSettings composed = values_.Compose(row, identity, family);
  if (!composed.Problems.empty()) {
    settled.Failure = Joined(composed.Problems);
    return settled;
  }
  settled.LeftOut = values_.LeftOut(composed.Settings, family);
  if (!settled.LeftOut.RowValues.empty()) {
    std::vector<TNotSent> rowKeys;
    // Keeps only the entries for the row's own keys, so the reason names just those keys.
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
    // Only the holds belonging to this unit number are removed, and erasing during the loop moves
    // on through erase's returned iterator.
    if (held->second != record.Unit) {
      ++held;
      continue;
    }
    // Its record is written: the row is passed, or free for another unit.
    if (claims_.IsOpen()) {
      std::string why;
      // The claim is released under the log's lock, just as it was taken.
      log_->WhileLocked([&] { why = claims_.Release(GbkToUtf8(held->first)); });
      // Left as it is, the claim goes when this station ends.
      if (!why.empty() && OnNote)
        OnNote("cannot free the row for " + Shown(held->first) + " in " + claims_.Path() + ": " + why +
               "; other stations take it once this one ends");
    }
    held = held_.erase(held);
  }
  // A pass is recorded only with a values file, so runs without values add nothing here.
  if (values_.File() && record.Result == TUnitResult::Pass) provisioned_.Passed(record, logName_);
}

}  // namespace dtu::cli
