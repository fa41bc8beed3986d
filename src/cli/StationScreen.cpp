#include "cli/StationScreen.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "cli/Terminal.h"

namespace dtu::cli {
namespace {

constexpr int kDefaultWidth = 80;

// The terminal's size, read at each frame: a resized window is followed
// at once. 0 lines when unknown.
TTerminalSize FrameSize() {
  TTerminalSize size = TerminalSize();
  if (size.Columns == 0) size.Columns = kDefaultWidth;
  return size;
}

void Write(const std::string& text) { std::cout << text << std::flush; }

}  // namespace

bool TStationScreen::Wanted(const TCliOptions& options) {
  if (!IsTerminal(TStdStream::Out)) return false;
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) return false;
  if (options.Verbose && IsTerminal(TStdStream::Err)) return false;
  // A console without them gets the line per module.
  return FollowsEscapes(TStdStream::Out);
}

TStationScreen::TStationScreen(TEventLoop& loop, bool quiet)
    : view_([] { return TStationView::TClock::now(); }, quiet), ticker_(loop.CreateTimer()) {
  ticker_->SetInterval(1000);
  ticker_->OnTimeout = [this] { Draw(); };
  ticker_->Start();
}

TStationScreen::~TStationScreen() { Stop(); }

void TStationScreen::Draw() {
  const TTerminalSize size = FrameSize();
  Write(view_.Render(size.Columns, TStationView::TClock::now(), size.Lines));
}

void TStationScreen::Erase() { Write(view_.Erase(FrameSize().Columns)); }

void TStationScreen::Stop() { ticker_->Stop(); }

}  // namespace dtu::cli
