#pragma once
// What the operator of a station sees on a terminal: a row per slot with
// the state of the module in it (its step, PASS, FAIL or interrupted, its
// SN and how long it took), the whole reasons of the last failures, and the
// totals under them, redrawn in place. It knows no terminal: the station
// tells it what happens, and a writer puts the frames that Render makes on
// stdout.
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cli/DeviceSource.h"
#include "cli/StationRecord.h"

namespace dtu::cli {

class TStationView {
 public:
  using TClock = std::chrono::steady_clock;
  using TTime = TClock::time_point;

  // `now` stamps each event; `quiet`: no bell.
  TStationView(std::function<TTime()> now, bool quiet);

  // A unit begins on `device`: its slot is the device's by-id name, else
  // its path. A slot seen before shows the new unit from now on.
  void UnitStarted(int unit, const TDevice& device);
  // The unit entered `step`; `sn` is its SN as far as it has been read
  // (the module's GBK bytes, empty while unknown). Step "firmware" shows
  // the seconds it has waited for the boot loader until its first
  // percentage comes.
  void UnitStep(int unit, const std::string& step, const std::string& sn);
  // The step's percentage (of the blocks a transfer sent); false when the row does not change by it.
  bool UnitProgress(int unit, int percent);
  // The unit's record is written: it counts as done, passed, failed or,
  // cut short by Ctrl+C, interrupted (neither passed nor failed).
  void UnitDone(int unit, const TUnitRecord& record);
  // Its record could not be written: it fails, and counts as nothing.
  void UnitNotRecorded(int unit, const TUnitRecord& record);
  // A device got its by-id name late: its slot takes that name.
  void DeviceChanged(const TDevice& device);
  // The device at `path` went away: its slot waits for the next module.
  void DeviceGone(const std::string& path);

  // One redraw on a terminal `width` columns wide and `height` lines high
  // (0: unknown): back over the previous frame to its first line, then
  // each line erased and written, one line feed after each, so that the
  // cursor ends below the frame; a bell first for each unit that failed
  // since the last frame. No line is as wide as the terminal, so none wraps.
  // A terminal narrower than at the last frame has wrapped that frame's
  // wider lines onto more rows: the redraw goes back over those rows too
  // and clears the screen below the frame's first line.
  std::string Render(int width, TTime now, int height = 0);
  // Takes the last frame off the terminal, the cursor left where it began,
  // for other text to go there; the next frame is drawn below that text.
  // `width`: the terminal's now (0: as at the last frame).
  std::string Erase(int width = 0);

 private:
  struct TSlot {
    std::string Name;  // shown: escaped
    std::string Path;  // the device's, while present
    bool Present = true;
    int Unit = 0;  // the unit shown
    bool Running = false;
    bool Finished = false;
    bool Passed = false;
    bool Interrupted = false;
    std::string Step;  // shown
    int Percent = -1;  // -1: the step tells none
    bool Flashed = false;  // its image went out whole: the firmware step waits for the application
    std::string Sn;    // shown; empty: not read
    std::string Reason;  // a failure's, shown as the station's line shows it
    TTime Start;
    TTime StepStart;
    TTime End;
  };

  // A unit's time on the station, for the rate.
  struct TSpan {
    TTime Start;
    TTime End;
  };
  // A failure's whole reason, for the panel under the rows.
  struct TFailure {
    std::string Slot;
    std::string Sn;
    std::string Reason;
  };

  TSlot* SlotOfUnit(int unit);
  void Finish(int unit, const TUnitRecord& record, const std::string& reason, bool passed, bool interrupted,
              TTime now);
  std::vector<std::string> Lines(int width, TTime now, int height);
  std::vector<std::string> PanelLines(int room, std::size_t failures) const;
  std::string Totals() const;
  // The rows the last frame takes on a terminal `width` columns wide.
  int RowsOfLastFrame(int width) const;

  std::function<TTime()> now_;
  bool quiet_;
  std::vector<TSlot> slots_;  // in the order they were first used
  std::deque<TSpan> recent_;  // of the last units done, for the rate
  std::deque<TFailure> failures_;  // the last ones, the newest last
  int done_ = 0;
  int passed_ = 0;
  int interrupted_ = 0;
  int bells_ = 0;  // owed to the next frame
  std::vector<int> lastColumns_;  // of each line of the frame on the terminal
  int lastWidth_ = 0;  // of the terminal it was drawn on
};

}  // namespace dtu::cli
