/*
 * Counts a station's records by outcome, tallies the failures by step and by mismatched or refused
 * key, and keeps the earliest and the latest started record. TRecordsSummary::Add takes one record
 * at a time, in read order. Text turns the totals into aligned terminal lines, with strings from
 * the files escaped. FailureStep decides under which step a record that did not pass is counted.
 */
#include "cli/RecordsSummary.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "support/ControlEscape.h"

namespace dtu::cli {
namespace {

// The station's steps as its records name them.
constexpr char kApply[] = "apply";
constexpr char kVerify[] = "verify";
constexpr char kSaveDefault[] = "save-default";
constexpr char kRestart[] = "restart";

// "  verify   3" lines, the most frequent first, then by name.
std::string Counts(const char* heading, const std::map<std::string, std::size_t>& counts) {
  if (counts.empty()) return std::string(heading) + " none\n";
  std::vector<std::pair<std::string, std::size_t>> sorted;
  std::size_t width = 0;
  for (const auto& [name, count] : counts) {
    sorted.emplace_back(EscapeForLine(name.empty() ? "?" : name), count);
    width = std::max(width, sorted.back().first.size());
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text = std::string(heading) + '\n';
  for (const auto& [name, count] : sorted)
    text += "  " + name + std::string(width - name.size() + 2, ' ') + std::to_string(count) + '\n';
  return text;
}

std::string UnitLine(const char* heading, const std::optional<TReadRecord>& r) {
  if (!r) return std::string(heading) + "none\n";
  return std::string(heading) + EscapeForLine(r->Unit) + "  " + EscapeForLine(r->Start) + "  SN " +
         (r->Sn.empty() ? std::string("?") : EscapeForLine(r->Sn)) + "  " + EscapeForLine(r->Port) + '\n';
}

}  // namespace

std::string FailureStep(const TReadRecord& r) {
  // An error keeps the step it stopped in. Only a fail is mapped from its reason and errors,
  // checked in this order.
  if (r.Result == "error") return r.Step;
  // The reasons the station gives a fail.
  if (r.Reason.starts_with("saving the user default")) return kSaveDefault;
  if (r.Reason.starts_with("the restart")) return kRestart;
  if (r.Reason.starts_with("the set script sent no parameter")) return kApply;
  // A value the module refused while it was set fails the unit there,
  // whatever the verification found after it.
  if (std::any_of(r.Errors.begin(), r.Errors.end(), [](const TReadError& e) { return e.Step == kApply; }))
    return kApply;
  return kVerify;
}

void TRecordsSummary::Add(const TReadRecord& r) {
  // The outcomes are tested in order: a passed record counts as passed even when it is also marked
  // interrupted.
  ++records_;
  if (r.Result == "pass") ++passed_;
  else if (r.Interrupted) ++interrupted_;
  else if (r.PortBusy) ++portBusy_;
  else if (r.Result == "fail") ++failed_;
  else ++errors_;
  // Interrupted and port-busy records are never given a failure step.
  if (r.Result != "pass" && !r.Interrupted && !r.PortBusy) ++bySteps_[FailureStep(r)];
  // Once per unit, however often its record names the key.
  std::set<std::string> keys(r.MismatchedKeys.begin(), r.MismatchedKeys.end());
  // A key that a record both mismatched and had refused is still counted once for that unit.
  keys.insert(r.RefusedKeys.begin(), r.RefusedKeys.end());
  for (const std::string& key : keys) ++byKeys_[key];
  // The strict < keeps the earlier-read record on an equal start; the >= below lets the later-read
  // one replace `last_`.
  if (!first_ || r.StartMs < first_->StartMs) first_ = r;
  if (!last_ || r.StartMs >= last_->StartMs) last_ = r;
}

std::string TRecordsSummary::Text() const {
  // Interrupted units are neither passed nor failed, and left out of the rate.
  char rate[32] = "-";
  // The errors and fails stay in the denominator. For example, 5 records, 1 interrupted and 3
  // passed give judged 4 and "75.0%"; judged 0 leaves "-".
  if (const std::size_t judged = records_ - interrupted_ - portBusy_; judged > 0)
    std::snprintf(rate, sizeof rate, "%.1f%%", 100.0 * static_cast<double>(passed_) / static_cast<double>(judged));
  std::string text;
  text += "records:      " + std::to_string(records_) + '\n';
  text += "passed:       " + std::to_string(passed_) + '\n';
  text += "failed:       " + std::to_string(failed_) + '\n';
  text += "errors:       " + std::to_string(errors_) + '\n';
  text += "interrupted:  " + std::to_string(interrupted_) + '\n';
  if (portBusy_ > 0)
    text += "port busy:    " + std::to_string(portBusy_) +
            " (the port was in use by another program: the module was never reached, not counted as failed)\n";
  text += "pass rate:    " + std::string(rate) + '\n';
  text += Counts("failures by step:", bySteps_);
  text += Counts("failures by key:", byKeys_);
  text += UnitLine("first unit:   ", first_);
  text += UnitLine("last unit:    ", last_);
  return text;
}

}  // namespace dtu::cli
