#include "cli/StationScreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace dtu::cli {
namespace {

constexpr int kDefaultWidth = 80;

// The terminal's size, read at each frame: a resized window is followed
// at once. 0 lines when unknown.
winsize TerminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = {};
  if (size.ws_col == 0) size.ws_col = kDefaultWidth;
  return size;
}

void Write(const std::string& text) { std::cout << text << std::flush; }

}  // namespace

bool TStationScreen::Wanted(const TCliOptions& options) {
  if (!::isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) return false;
  return !(options.Verbose && ::isatty(STDERR_FILENO));
}

TStationScreen::TStationScreen(TEventLoop& loop, bool quiet)
    : view_([] { return TStationView::TClock::now(); }, quiet), ticker_(loop.CreateTimer()) {
  ticker_->SetInterval(1000);
  ticker_->OnTimeout = [this] { Draw(); };
  ticker_->Start();
}

TStationScreen::~TStationScreen() { Stop(); }

void TStationScreen::Draw() {
  const winsize size = TerminalSize();
  Write(view_.Render(size.ws_col, TStationView::TClock::now(), size.ws_row));
}

void TStationScreen::Erase() { Write(view_.Erase()); }

void TStationScreen::Stop() { ticker_->Stop(); }

}  // namespace dtu::cli
