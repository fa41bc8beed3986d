#pragma once
// Puts a station's live view on the terminal that stdout is: a frame at
// every change, and once a second for the times that run.
#include <memory>

#include "cli/CliOptions.h"
#include "cli/StationView.h"
#include "support/EventLoop.h"

namespace dtu::cli {

class TStationScreen {
 public:
  // Whether the station shows the view: stdout is a terminal that can move
  // its cursor, and no -v line is written to it from behind the view.
  static bool Wanted(const TCliOptions& options);

  TStationScreen(TEventLoop& loop, bool quiet);
  ~TStationScreen();
  TStationScreen(const TStationScreen&) = delete;
  TStationScreen& operator=(const TStationScreen&) = delete;

  TStationView& View() { return view_; }
  // A frame for the terminal's size now.
  void Draw();
  // Takes the frame away before other text goes to the terminal.
  void Erase();
  // No frame from the timer any more; the last one stays on the terminal.
  void Stop();

 private:
  TStationView view_;
  std::unique_ptr<ITimer> ticker_;
};

}  // namespace dtu::cli
