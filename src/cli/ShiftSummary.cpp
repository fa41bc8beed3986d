/*
 * Turns records into per-unit results: each SN is one unit, and each record without an SN is a
 * unit of its own. SortInUnitOrder orders the records by start time and unit number. ShiftText's
 * first pass groups the records into units, which hold pointers into `records`, and counts them
 * per clock hour. Its second pass derives the first-pass yield, the final results and the units
 * that never passed from each unit's first and last records that were not interrupted.
 */
#include "cli/ShiftSummary.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>

#include "cli/RecordsSummary.h"
#include "support/ControlEscape.h"

namespace dtu::cli {
namespace {

// Reads the leading digits of Unit: "12" gives 12, and text that is not a number gives 0.
long long UnitNumber(const TReadRecord& r) {
  long long n = 0;
  std::from_chars(r.Unit.data(), r.Unit.data() + r.Unit.size(), n);
  return n;
}

// The pointers point into the `records` given to ShiftText, so they are valid only during that
// call.
struct TUnit {
  const TReadRecord* First = nullptr;  // not interrupted
  const TReadRecord* Last = nullptr;   // not interrupted
  const TReadRecord* LastAny = nullptr;
  bool Passed = false;  // once at least
};

// "25.0% (1 of 4)", or "-" of none.
std::string Share(std::size_t part, std::size_t whole) {
  if (whole == 0) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%% (%zu of %zu)", 100.0 * static_cast<double>(part) / static_cast<double>(whole),
                part, whole);
  return text;
}

struct TCounts {
  std::size_t Passed = 0;
  std::size_t Failed = 0;
  std::size_t Errors = 0;
  std::size_t Interrupted = 0;
  std::size_t PortBusy = 0;
  // Unlike TRecordsSummary::Add, an interrupted record is counted as interrupted here even when
  // its result is pass.
  void Add(const TReadRecord& r) {
    if (r.Interrupted) ++Interrupted;
    else if (r.PortBusy) ++PortBusy;
    else if (r.Result == "pass") ++Passed;
    else if (r.Result == "fail") ++Failed;
    else ++Errors;
  }
  std::string Text() const {
    return std::to_string(Passed) + " passed, " + std::to_string(Failed) + " failed, " + std::to_string(Errors) +
           " errors, " + std::to_string(Interrupted) + " interrupted" +
           (PortBusy > 0 ? ", " + std::to_string(PortBusy) + " port busy" : std::string());
  }
};

// The clock hour a record started in, as its own time and offset tell it:
// "2025-03-07 14:00 +08:00", and that hour's start in milliseconds (UTC).
std::pair<std::int64_t, std::string> Hour(const TReadRecord& r) {
  // The start is in the form ParseRecordTime took: 2025-03-07T14:05:09.042+08:00.
  const std::string& s = r.Start;
  // Reads `length` digits at a fixed offset of Start; anything not a number reads as 0.
  const auto number = [&](std::size_t at, std::size_t length) {
    int n = 0;
    std::from_chars(s.data() + at, s.data() + at + length, n);
    return n;
  };
  // Minutes start at offset 14, seconds at 17 and milliseconds at 20. For 14:05:09.042 this is
  // (5*60+9)*1000+42 = 309042 ms, and StartMs minus that is the hour's start.
  const std::int64_t intoHour = (number(14, 2) * 60LL + number(17, 2)) * 1000 + number(20, 3);
  // The label is the date, the hour with ":00", and the offset from position 23, such as
  // "2025-03-07 14:00 +08:00". The UTC start comes first in the pair, so the map orders the hours
  // in time.
  return {r.StartMs - intoHour, s.substr(0, 10) + ' ' + s.substr(11, 2) + ":00 " + s.substr(23)};
}

}  // namespace

void SortInUnitOrder(std::vector<TReadRecord>& records) {
  // Stable, so records with the same start and unit number keep the order they were read in.
  std::stable_sort(records.begin(), records.end(), [](const TReadRecord& a, const TReadRecord& b) {
    return std::tuple(a.StartMs, UnitNumber(a)) < std::tuple(b.StartMs, UnitNumber(b));
  });
}

std::string ShiftText(const std::vector<TReadRecord>& records) {
  std::vector<TUnit> units;
  std::map<std::string, std::size_t> bySn;  // where each SN's unit is
  std::map<std::pair<std::int64_t, std::string>, TCounts> hours;
  std::size_t portBusy = 0;
  for (const TReadRecord& r : records) {
    // Every record is counted in its hour, port-busy ones included, before any are set apart.
    hours[Hour(r)].Add(r);
    // A port another program held tells nothing of the module behind it.
    if (r.PortBusy && !r.Interrupted) {
      ++portBusy;
      continue;
    }
    // Units are found by index, not pointer, because `units` grows. Each record without an SN
    // starts a new unit.
    std::size_t at = units.size();
    if (r.Sn.empty()) units.emplace_back();
    else if (const auto [found, added] = bySn.try_emplace(r.Sn, at); added) units.emplace_back();
    else at = found->second;
    TUnit& unit = units[at];
    // LastAny also follows interrupted records, so a unit seen only interrupted still has a final
    // result.
    unit.LastAny = &r;
    if (!r.Interrupted) {
      if (!unit.First) unit.First = &r;
      unit.Last = &r;
      unit.Passed = unit.Passed || r.Result == "pass";
    }
  }

  std::size_t tested = 0, firstPassed = 0;
  TCounts finals;
  std::vector<const TReadRecord*> neverPassed;
  for (const TUnit& unit : units) {
    // A unit's final result is its last record that was not interrupted, or else its last record
    // of any kind.
    finals.Add(unit.Last ? *unit.Last : *unit.LastAny);
    // A unit with only interrupted records is not tested: it counts toward neither the yield nor
    // the list of units that never passed.
    if (!unit.First) continue;
    ++tested;
    if (unit.First->Result == "pass") ++firstPassed;
    // Last is set here, since First is, and it names the record whose step and reason are listed.
    if (!unit.Passed) neverPassed.push_back(unit.Last);
  }

  std::string text;
  text += "units:             " + std::to_string(units.size()) + '\n';
  text += "first-pass yield:  " + Share(firstPassed, tested) + '\n';
  text += "final results:     " + finals.Text() + '\n';
  if (portBusy > 0)
    text += "port busy:         " + std::to_string(portBusy) +
            (portBusy == 1 ? " record" : " records") + " of a port in use by another program, no unit\n";
  text += "failed, never passed:";
  if (neverPassed.empty()) text += " none";
  text += '\n';
  for (const TReadRecord* r : neverPassed) {
    text += "  SN " + (r->Sn.empty() ? std::string("?") : EscapeForLine(r->Sn)) + "  " +
            EscapeForLine(FailureStep(*r)) + ": " + EscapeForLine(r->Reason) + "  (unit " + EscapeForLine(r->Unit) +
            ", " + EscapeForLine(r->Start) + ", " + EscapeForLine(r->Port);
    if (!r->RecordId.empty()) text += ", record " + EscapeForLine(r->RecordId);
    text += ")\n";
  }
  text += "per hour:";
  if (hours.empty()) text += " none";
  text += '\n';
  for (const auto& [hour, counts] : hours) {
    // Gives the number of records in this hour: every record went into exactly one of the five
    // counts.
    const int n = counts.Passed + counts.Failed + counts.Errors + counts.Interrupted + counts.PortBusy;
    text += "  " + EscapeForLine(hour.second) + "  " + std::to_string(n) + (n == 1 ? " record: " : " records: ") +
            counts.Text() + '\n';
  }
  return text;
}

}  // namespace dtu::cli
