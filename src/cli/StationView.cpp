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
constexpr char kYellow[] = "\033[33m";
constexpr char kPlain[] = "\033[0m";
constexpr char kEraseLine[] = "\033[2K";
constexpr char kEraseBelow[] = "\033[J";
constexpr char kGap[] = "  ";
constexpr char kEllipsis[] = "...";
// The rate needs a few units to mean anything; it is taken over the last ones.
constexpr std::size_t kRateFirstUnits = 3;
constexpr std::size_t kRateUnits = 10;
// The failures whose whole reasons the panel under the rows keeps.
constexpr std::size_t kPanelFailures = 3;
constexpr char kFirmwareStep[] = "firmware";
// Below this many columns the panel is left out; its lines go on indented.
constexpr int kPanelColumns = 20;
constexpr int kPanelIndent = 6;
// A module's SN longer than this is cut: the other columns keep their room.
constexpr int kSnColumns = 24;
// What a reason keeps before the slot names are cut.
constexpr int kTailColumns = 24;

std::string Up(std::size_t lines) { return "\033[" + std::to_string(lines) + "A"; }

long long Seconds(TStationView::TClock::duration taken) {
  return std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(taken).count());
}

// The columns a line of a frame takes: its colours take none.
int PrintedColumns(std::string_view line) {
  std::string plain;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '\033') {
      at = line.find('m', at);
      if (at == std::string_view::npos) break;
    } else {
      plain += line[at];
    }
  }
  return Columns(plain);
}

// A module's text for the terminal: UTF-8, control characters escaped.
std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

std::string SlotName(const TDevice& device) { return EscapeForLine(device.ById.empty() ? device.Path : device.ById); }

// "0:07", "12:45", "1:02:03".
std::string Elapsed(TStationView::TClock::duration taken) {
  const long long s = Seconds(taken);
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

TStationView::TStationView(std::function<TTime()> now, bool quiet) : now_(std::move(now)), quiet_(quiet) {}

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
  slot->Start = slot->End = slot->StepStart = now_();
}

void TStationView::UnitStep(int unit, const std::string& step, const std::string& sn) {
  TSlot* slot = SlotOfUnit(unit);
  if (!slot || !slot->Running) return;
  slot->Step = EscapeForLine(step);
  slot->Percent = -1;
  slot->StepStart = now_();
  if (!sn.empty()) slot->Sn = Shown(sn);
}

bool TStationView::UnitProgress(int unit, int percent) {
  TSlot* slot = SlotOfUnit(unit);
  percent = std::clamp(percent, 0, 100);
  if (!slot || !slot->Running || slot->Percent == percent) return false;
  slot->Percent = percent;
  if (percent == 100) slot->Flashed = true;
  return true;
}

void TStationView::UnitDone(int unit, const TUnitRecord& record) {
  const TTime now = now_();
  const bool passed = record.Result == TUnitResult::Pass;
  ++done_;
  if (passed) ++passed_;
  if (record.Interrupted) {
    // Cut short by the operator: it tells nothing of the module nor of the line's pace.
    ++interrupted_;
  } else {
    const TSlot* slot = SlotOfUnit(unit);
    recent_.push_back({slot ? slot->Start : now, now});
    if (recent_.size() > kRateUnits) recent_.pop_front();
  }
  Finish(unit, record, passed ? std::string() : FailureText(record), passed, record.Interrupted, now);
}

void TStationView::UnitNotRecorded(int unit, const TUnitRecord& record) {
  Finish(unit, record, "not recorded", false, false, now_());
}

void TStationView::Finish(int unit, const TUnitRecord& record, const std::string& reason, bool passed,
                          bool interrupted, TTime now) {
  // The operator stopped the station: no bell for the units it cut short.
  if (!passed && !quiet_ && !record.Interrupted) ++bells_;
  TSlot* slot = SlotOfUnit(unit);
  if (!passed && !interrupted) {
    failures_.push_back({slot ? slot->Name : EscapeForLine(record.Port),
                         !record.Sn.empty() ? Shown(record.Sn) : slot ? slot->Sn : std::string(), reason});
    if (failures_.size() > kPanelFailures) failures_.pop_front();
  }
  if (!slot) return;
  slot->Running = false;
  slot->Finished = true;
  slot->Passed = passed;
  slot->Interrupted = interrupted;
  slot->Reason = interrupted ? (record.Step.empty() ? std::string() : "in " + record.Step) : reason;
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

std::string TStationView::Totals() const {
  // Interrupted units are neither passed nor failed, and left out of the pass rate.
  const int judged = done_ - interrupted_;
  std::string text = std::to_string(done_) + " done: " + std::to_string(passed_) + " passed, " +
                     std::to_string(judged - passed_) + " failed";
  if (interrupted_ > 0) text += ", " + std::to_string(interrupted_) + " interrupted";
  text += "  pass rate ";
  text += judged == 0 ? std::string("-") : std::to_string((passed_ * 200 + judged) / (2 * judged)) + " %";
  // Units per hour over the time the last units took, from the earliest
  // one's start to the latest one's end: a station left idle after them
  // keeps its rate, and the first units, which say little, show none.
  text += "  ";
  if (recent_.size() < kRateFirstUnits) return text + "- units/h";
  TTime first = recent_.front().Start, last = recent_.front().End;
  for (const TSpan& span : recent_) {
    first = std::min(first, span.Start);
    last = std::max(last, span.End);
  }
  const double seconds = std::max(1.0, std::chrono::duration<double>(last - first).count());
  return text + std::to_string(std::llround(static_cast<double>(recent_.size()) * 3600.0 / seconds)) + " units/h";
}

std::vector<std::string> TStationView::Lines(int width, TTime now, int height) {
  // The last column stays free: a line as wide as the terminal may wrap.
  const int room = std::max(width, 2) - 1;

  std::vector<const TSlot*> shown;
  for (const TSlot& slot : slots_) shown.push_back(&slot);
  std::vector<std::string> panel = PanelLines(room, failures_.size());
  if (height > 0) {
    // What fits above the totals, the cursor's line kept free: the panel's
    // oldest failures give way first, then slots waiting for a module, the
    // oldest first.
    const std::size_t fit = static_cast<std::size_t>(std::max(height - 2, 0));
    for (std::size_t failures = failures_.size(); failures > 0 && shown.size() + panel.size() > fit;)
      panel = PanelLines(room, --failures);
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
    const std::string word = slot->Passed ? "PASS" : slot->Interrupted ? "interrupted" : "FAIL";
    const char* colour = slot->Passed ? kGreen : slot->Interrupted ? kYellow : kRed;
    if (slot->Running) {
      row.State = slot->Step.empty() ? std::string("open") : slot->Step;
      if (slot->Percent >= 0) row.State += " " + std::to_string(slot->Percent) + " %";
      // No block has gone out yet: the module is still to show its boot
      // loader; after the last one, its new application is still to answer.
      else if (slot->Step == kFirmwareStep)
        row.State = std::string(slot->Flashed ? "waiting for the application (" : "waiting for the boot loader (") +
                    std::to_string(Seconds(now - slot->StepStart)) + "s)";
    } else if (!slot->Present || !slot->Finished) {
      row.State = "waiting";
      if (slot->Finished) {
        row.Tail = "last: " + word + (slot->Reason.empty() ? "" : " " + slot->Reason);
        row.Paint = {6, word.size(), colour};
        row.PaintsTail = true;
      }
    } else {
      row.State = word;
      row.Tail = slot->Reason;
      row.Paint = {0, word.size(), colour};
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
  lines.insert(lines.end(), panel.begin(), panel.end());
  lines.push_back(FitColumns(Totals(), room));
  return lines;
}

std::vector<std::string> TStationView::PanelLines(int room, std::size_t failures) const {
  // Too narrow for a reason to be read: the rows' cut reasons must do.
  if (failures == 0 || room < kPanelColumns) return {};
  std::vector<std::string> lines{"last failures:"};
  for (auto at = failures_.end() - static_cast<std::ptrdiff_t>(std::min(failures, failures_.size()));
       at != failures_.end(); ++at) {
    const std::string text = "  " + at->Slot + "  SN " + (at->Sn.empty() ? std::string("?") : at->Sn) + "  " + at->Reason;
    for (std::string& line : WrapColumns(text, room, kPanelIndent)) lines.push_back(std::move(line));
  }
  return lines;
}

int TStationView::RowsOfLastFrame(int width) const {
  // A terminal made narrower wraps a line wider than itself onto more rows.
  int rows = 0;
  for (const int columns : lastColumns_) rows += width > 0 && columns > width ? (columns + width - 1) / width : 1;
  return rows;
}

std::string TStationView::Render(int width, TTime now, int height) {
  const std::vector<std::string> lines = Lines(width, now, height);
  std::string frame(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  frame += '\r';
  const int rows = RowsOfLastFrame(width);
  if (rows > 0) frame += Up(static_cast<std::size_t>(rows));
  // Resized: what the terminal made of the last frame is cleared whole.
  const bool resized = lastWidth_ != 0 && width != lastWidth_;
  if (resized) frame += kEraseBelow;
  for (const std::string& line : lines) frame += kEraseLine + line + "\n";
  // Lines of the previous frame below this one are cleared, the cursor back under this one.
  if (const int extra = resized ? 0 : rows - static_cast<int>(lines.size()); extra > 0) {
    for (int i = 0; i < extra; ++i) frame += std::string(kEraseLine) + "\n";
    frame += Up(static_cast<std::size_t>(extra));
  }
  lastColumns_.clear();
  for (const std::string& line : lines) lastColumns_.push_back(PrintedColumns(line));
  lastWidth_ = width;
  return frame;
}

std::string TStationView::Erase(int width) {
  std::string text = "\r";
  if (const int rows = RowsOfLastFrame(width > 0 ? width : lastWidth_); rows > 0)
    text += Up(static_cast<std::size_t>(rows)) + kEraseBelow;
  lastColumns_.clear();
  return text;
}

}  // namespace dtu::cli
