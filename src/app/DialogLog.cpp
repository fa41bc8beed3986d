#include "app/DialogLog.h"

#include <algorithm>

#include "support/TextHelpers.h"
#include "vocab/Secrets.h"

namespace dtu {
namespace {

// CR LF, lone CR and lone LF each start a new line in a rich-text pane.
std::size_t CountLines(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      ++lines;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      ++lines;
    }
  }
  return lines;
}

}  // namespace

template <typename Call>
void TDialogLog::Notify(Call call) {
  // An observer may add or remove observers while being told; one removed
  // meanwhile is not called any more.
  const std::vector<IDialogLogObserver*> snapshot = observers_;
  for (IDialogLogObserver* o : snapshot) {
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) call(*o);
  }
}

void TDialogLog::LogReceived(std::string_view text) { LogLine(text, TLineColour::Received); }
void TDialogLog::LogSent(std::string_view text) { LogLine(text, TLineColour::Sent); }
void TDialogLog::LogInfo(std::string_view text) { LogLine(text, TLineColour::WindowText); }
void TDialogLog::LogError(std::string_view text) { LogLine(text, TLineColour::Error); }

void TDialogLog::LogLine(std::string_view text, TLineColour colour) {
  dialog_.insertColour_ = colour;
  if (hexMirrorOn_) dialogHex_.insertColour_ = colour;
  AppendDialogLine(text);
}

void TDialogLog::AppendDialogLine(std::string_view text) {
  try {
    // The pane is seen by whoever stands at the screen and is copied into
    // reports: a secret's value (the command password of a set line, a reply
    // or an echo) shows as "***" in both panes. What goes to the port is not
    // changed here.
    const std::string shown = MaskSecrets(text);
    AppendTo(TDialogPaneId::Dialog, shown);
    if (hexMirrorOn_) AppendTo(TDialogPaneId::DialogHex, TextToHex(shown, " "));
  } catch (...) {
    // Logging must never fail its caller; the line is lost.
  }
}

void TDialogLog::AppendTo(TDialogPaneId id, std::string text) {
  TDialogPane& pane = Pane(id);
  const std::size_t added = CountLines(text);
  pane.lines_.push_back(TDialogLine{std::move(text), pane.insertColour_});
  pane.lineCount_ += added;
  Notify([&](IDialogLogObserver& o) { o.LineAppended(id, pane.lines_.back()); });
  if (pane.lineCount_ >= LineLimit) Clear(id);
}

void TDialogLog::Clear(TDialogPaneId id) {
  TDialogPane& pane = Pane(id);
  pane.lines_.clear();
  pane.lineCount_ = 0;
  Notify([&](IDialogLogObserver& o) { o.PaneCleared(id); });
}

void TDialogLog::AddObserver(IDialogLogObserver* observer) {
  if (observer != nullptr && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void TDialogLog::RemoveObserver(IDialogLogObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace dtu
