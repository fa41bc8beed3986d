#include "cli/StationView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/TextColumns.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

constexpr char kGreen[] = "\033[32m";
constexpr char kRed[] = "\033[31m";
constexpr char kPlain[] = "\033[0m";
constexpr char kEraseLine[] = "\033[2K";
constexpr char kGap[] = "  ";
constexpr char kEllipsis[] = "...";
constexpr auto kRateWindow = std::chrono::minutes(10);
// A module's SN longer than this is cut: the other columns keep their room.
constexpr int kSnColumns = 24;
// What a reason keeps before the slot names are cut.
constexpr int kTailColumns = 24;

std::string Up(std::size_t lines) { return "\033[" + std::to_string(lines) + "A"; }

// A module's text for the terminal: UTF-8, control characters escaped.
std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

std::string SlotName(const TDevice& device) { return EscapeForLine(device.ById.empty() ? device.Path : device.ById); }

// "0:07", "12:45", "1:02:03".
std::string Elapsed(TStationView::TClock::duration taken) {
  const long long s = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(taken).count());
  char text[48];
  if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

// The reason as the station's line for the unit tells it.
std::string FailureText(const TUnitRecord& r) {
  if (r.Result == TUnitResult::Error) return "error in " + r.Step + ": " + EscapeForLine(r.Reason);
  return EscapeForLine(r.Reason);
}

// A word of a row shown in colour, by its place in the plain text.
struct TPaint {
  std::size_t At = 0;
  std::size_t Length = 0;
  const char* Sgr = nullptr;
};

// `plain` cut to `width` columns, its painted word in colour when it is still there whole.
std::string Fitted(const std::string& plain, const TPaint& paint, int width) {
  std::string line = FitColumns(plain, width);
  const bool cut = line.size() != plain.size();
  const std::size_t kept = !cut ? line.size() : line.ends_with(kEllipsis) && line.size() > 3 ? line.size() - 3 : 0;
  if (paint.Sgr && paint.At + paint.Length <= kept) {
    line.insert(paint.At + paint.Length, kPlain);
    line.insert(paint.At, paint.Sgr);
  }
  return line;
}

// One slot's columns before they are laid out.
struct TRow {
  std::string Name;
  std::string State;
  std::string Sn;
  std::string Time;
  std::string Tail;  // a failure's reason, or what the slot's last unit did
  TPaint Paint;      // in State, or in Tail
  bool PaintsTail = false;
};

}  // namespace

TStationView::TStationView(std::function<TTime()> now, bool quiet)
    : now_(std::move(now)), quiet_(quiet), start_(now_()) {}

TStationView::TSlot* TStationView::SlotOfUnit(int unit) {
  for (TSlot& slot : slots_)
    if (slot.Unit == unit) return &slot;
  return nullptr;  // a newer unit has its slot now
}

void TStationView::UnitStarted(int unit, const TDevice& device) {
  const std::string name = SlotName(device);
  auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const TSlot& s) { return s.Name == name; });
  if (slot == slots_.end()) slot = slots_.insert(slots_.end(), TSlot{});
  *slot = TSlot{};
  slot->Name = name;
  slot->Path = device.Path;
  slot->Unit = unit;
  slot->Running = true;
  slot->Start = slot->End = now_();
}

void TStationView::UnitStep(int unit, const std::string& step, const std::string& sn) {
  TSlot* slot = SlotOfUnit(unit);
  if (!slot || !slot->Running) return;
  slot->Step = EscapeForLine(step);
  slot->Percent = -1;
  if (!sn.empty()) slot->Sn = Shown(sn);
}

bool TStationView::UnitProgress(int unit, int percent) {
  TSlot* slot = SlotOfUnit(unit);
  percent = std::clamp(percent, 0, 100);
  if (!slot || !slot->Running || slot->Percent == percent) return false;
  slot->Percent = percent;
  return true;
}

void TStationView::UnitDone(int unit, const TUnitRecord& record) {
  const TTime now = now_();
  const bool passed = record.Result == TUnitResult::Pass;
  ++done_;
  if (passed) ++passed_;
  finishes_.push_back(now);
  Finish(unit, record, passed ? std::string() : FailureText(record), passed, now);
}

void TStationView::UnitNotRecorded(int unit, const TUnitRecord& record) {
  Finish(unit, record, "not recorded", false, now_());
}

void TStationView::Finish(int unit, const TUnitRecord& record, const std::string& reason, bool passed, TTime now) {
  // The operator stopped the station: no bell for the units it cut short.
  if (!passed && !quiet_ && !record.Interrupted) ++bells_;
  TSlot* slot = SlotOfUnit(unit);
  if (!slot) return;
  slot->Running = false;
  slot->Finished = true;
  slot->Passed = passed;
  slot->Reason = reason;
  if (!record.Sn.empty()) slot->Sn = Shown(record.Sn);
  slot->End = now;
}

void TStationView::DeviceChanged(const TDevice& device) {
  const auto at = std::find_if(slots_.begin(), slots_.end(),
                               [&](const TSlot& s) { return s.Present && s.Path == device.Path; });
  if (at == slots_.end()) return;
  const std::string name = SlotName(device);
  if (at->Name == name) return;
  const auto same = std::find_if(slots_.begin(), slots_.end(), [&](const TSlot& s) { return s.Name == name; });
  if (same == slots_.end()) {
    at->Name = name;
    return;
  }
  // The slot of that name had an earlier unit: this one takes its row.
  *same = std::move(*at);
  same->Name = name;
  slots_.erase(at);
}

void TStationView::DeviceGone(const std::string& path) {
  for (TSlot& slot : slots_)
    if (slot.Present && slot.Path == path) slot.Present = false;
}

std::string TStationView::Totals(TTime now) {
  while (!finishes_.empty() && finishes_.front() <= now - kRateWindow) finishes_.pop_front();
  // Units per hour over the last 10 minutes: the units finished in them,
  // times 6. A station that has run for less than 10 minutes has no such
  // window yet: its units so far are scaled to an hour from the time since
  // it started (one second at least).
  const auto run = now - start_;
  const double seconds = std::max(1.0, std::chrono::duration<double>(run).count());
  const double perHour = run >= kRateWindow ? static_cast<double>(finishes_.size()) * 6.0
                                            : static_cast<double>(finishes_.size()) * 3600.0 / seconds;
  std::string text = std::to_string(done_) + " done: " + std::to_string(passed_) + " passed, " +
                     std::to_string(done_ - passed_) + " failed  pass rate ";
  text += done_ == 0 ? std::string("-") : std::to_string((passed_ * 200 + done_) / (2 * done_)) + " %";
  text += "  " + std::to_string(std::llround(perHour)) + " units/h";
  return text;
}

std::vector<std::string> TStationView::Lines(int width, TTime now, int height) {
  // The last column stays free: a line as wide as the terminal may wrap.
  const int room = std::max(width, 2) - 1;

  std::vector<const TSlot*> shown;
  for (const TSlot& slot : slots_) shown.push_back(&slot);
  if (height > 0) {
    // What fits above the totals, the cursor's line kept free: slots
    // waiting for a module give way first, the oldest first.
    const std::size_t fit = static_cast<std::size_t>(std::max(height - 2, 0));
    if (shown.size() > fit) {
      const std::size_t keep = fit > 0 ? fit - 1 : 0;  // and a line that says how many are not shown
      for (auto at = shown.begin(); shown.size() > keep && at != shown.end();)
        at = !(*at)->Running && !(*at)->Present ? shown.erase(at) : at + 1;
      if (shown.size() > keep) shown.resize(keep);
    }
  }

  std::vector<TRow> rows;
  for (const TSlot* slot : shown) {
    TRow row;
    row.Name = slot->Name;
    row.Sn = "SN " + (slot->Sn.empty() ? std::string("?") : FitColumns(slot->Sn, kSnColumns));
    row.Time = Elapsed((slot->Running ? now : slot->End) - slot->Start);
    const char* word = slot->Passed ? "PASS" : "FAIL";
    const char* colour = slot->Passed ? kGreen : kRed;
    if (slot->Running) {
      row.State = slot->Step.empty() ? std::string("open") : slot->Step;
      if (slot->Percent >= 0) row.State += " " + std::to_string(slot->Percent) + " %";
    } else if (!slot->Present || !slot->Finished) {
      row.State = "waiting";
      if (slot->Finished) {
        row.Tail = std::string("last: ") + word + (slot->Reason.empty() ? "" : " " + slot->Reason);
        row.Paint = {6, 4, colour};
        row.PaintsTail = true;
      }
    } else {
      row.State = word;
      row.Tail = slot->Reason;
      row.Paint = {0, 4, colour};
    }
    rows.push_back(std::move(row));
  }

  int nameWidth = 0, stateWidth = 0, snWidth = 0, timeWidth = 0, tailWidth = 0;
  for (const TRow& row : rows) {
    nameWidth = std::max(nameWidth, Columns(row.Name));
    stateWidth = std::max(stateWidth, Columns(row.State));
    snWidth = std::max(snWidth, Columns(row.Sn));
    timeWidth = std::max(timeWidth, Columns(row.Time));
    tailWidth = std::max(tailWidth, Columns(row.Tail));
  }
  // Too narrow: the reasons are cut first, down to kTailColumns; then the
  // slot names, down to 16 columns; then the reasons further; then the
  // names down to 8 columns; beyond that the rows are cut at their end.
  const int besideName = 3 * 2 + stateWidth + snWidth + timeWidth;
  const int tailReserve = tailWidth > 0 ? std::min(tailWidth, kTailColumns) + 2 : 0;
  if (nameWidth + besideName + tailReserve > room)
    nameWidth = std::max(std::min(nameWidth, 16), room - besideName - tailReserve);
  if (nameWidth + besideName > room) nameWidth = std::max(std::min(nameWidth, 8), room - besideName);
  const int tailRoom = room - (nameWidth + besideName + 2);

  std::vector<std::string> lines;
  for (const TRow& row : rows) {
    std::string plain = PadColumns(FitColumnsTail(row.Name, nameWidth), nameWidth) + kGap;
    TPaint paint = row.Paint;
    if (!row.PaintsTail) paint.At += plain.size();
    plain += PadColumns(row.State, stateWidth) + kGap + PadColumns(row.Sn, snWidth) + kGap +
             std::string(static_cast<std::size_t>(timeWidth - Columns(row.Time)), ' ') + row.Time;
    if (!row.Tail.empty() && tailRoom > 3) {
      plain += kGap;
      if (row.PaintsTail) paint.At += plain.size();
      plain += FitColumns(row.Tail, tailRoom);
    } else if (row.PaintsTail) {
      paint = {};
    }
    lines.push_back(Fitted(plain, paint, room));
  }
  if (shown.size() < slots_.size() && height > 2)
    lines.push_back(FitColumns("+" + std::to_string(slots_.size() - shown.size()) + " more slot(s)", room));
  lines.push_back(FitColumns(Totals(now), room));
  return lines;
}

std::string TStationView::Render(int width, TTime now, int height) {
  const std::vector<std::string> lines = Lines(width, now, height);
  std::string frame(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  frame += '\r';
  if (lastLines_ > 0) frame += Up(static_cast<std::size_t>(lastLines_));
  for (const std::string& line : lines) frame += kEraseLine + line + "\n";
  // Lines of the previous frame below this one are cleared, the cursor back under this one.
  if (const int extra = lastLines_ - static_cast<int>(lines.size()); extra > 0) {
    for (int i = 0; i < extra; ++i) frame += std::string(kEraseLine) + "\n";
    frame += Up(static_cast<std::size_t>(extra));
  }
  lastLines_ = static_cast<int>(lines.size());
  return frame;
}

std::string TStationView::Erase() {
  std::string text = "\r";
  for (int i = 0; i < lastLines_; ++i) text += Up(1) + kEraseLine;
  lastLines_ = 0;
  return text;
}

}  // namespace dtu::cli
