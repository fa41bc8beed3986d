#pragma once
// What the operator of a station sees on a terminal: a row per slot with
// the state of the module in it (its step, PASS or FAIL, its SN and how
// long it took) and the totals under them, redrawn in place. It knows no
// terminal: the station tells it what happens, and a writer puts the
// frames that Render makes on stdout.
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

  // `now` stamps each event and the station's start; `quiet`: no bell.
  TStationView(std::function<TTime()> now, bool quiet);

  // A unit begins on `device`: its slot is the device's by-id name, else
  // its path. A slot seen before shows the new unit from now on.
  void UnitStarted(int unit, const TDevice& device);
  // The unit entered `step`; `sn` is its SN as far as it has been read
  // (the module's GBK bytes, empty while unknown).
  void UnitStep(int unit, const std::string& step, const std::string& sn);
  // The step's percentage; false when the row does not change by it.
  bool UnitProgress(int unit, int percent);
  // The unit's record is written: it counts as done, passed or failed.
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
  std::string Render(int width, TTime now, int height = 0);
  // Takes the last frame off the terminal, the cursor left where it began,
  // for other text to go there; the next frame is drawn below that text.
  std::string Erase();

 private:
  struct TSlot {
    std::string Name;  // shown: escaped
    std::string Path;  // the device's, while present
    bool Present = true;
    int Unit = 0;  // the unit shown
    bool Running = false;
    bool Finished = false;
    bool Passed = false;
    std::string Step;  // shown
    int Percent = -1;  // -1: the step tells none
    std::string Sn;    // shown; empty: not read
    std::string Reason;  // a failure's, shown as the station's line shows it
    TTime Start;
    TTime End;
  };

  TSlot* SlotOfUnit(int unit);
  void Finish(int unit, const TUnitRecord& record, const std::string& reason, bool passed, TTime now);
  std::vector<std::string> Lines(int width, TTime now, int height);
  std::string Totals(TTime now);

  std::function<TTime()> now_;
  bool quiet_;
  TTime start_;
  std::vector<TSlot> slots_;  // in the order they were first used
  std::deque<TTime> finishes_;  // of the last 10 minutes, for the rate
  int done_ = 0;
  int passed_ = 0;
  int bells_ = 0;  // owed to the next frame
  int lastLines_ = 0;  // of the frame on the terminal
};

}  // namespace dtu::cli
