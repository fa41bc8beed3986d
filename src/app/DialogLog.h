#pragma once
// Model of the dialog pane `edtDialog` and its hex mirror `edtDialogHex`:
// coloured lines, the per-pane line limit and the mirror switch. A view
// follows it through IDialogLogObserver, one call per appended line and per
// clear, so it can append incrementally.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/DialogLogSink.h"

namespace dtu {

enum class TLineColour : std::uint8_t {
  WindowText,  // the system's window-text colour (LogInfo, and before any colour is set)
  Received,    // green
  Sent,        // blue
  Error,       // red
};

struct TRgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

// The fixed colour of a kind; WindowText has none (the view takes the system's).
constexpr TRgb ReceivedRgb{0, 128, 0};
constexpr TRgb SentRgb{0, 0, 255};
constexpr TRgb ErrorRgb{255, 0, 0};

// The colour a view draws a line of this kind in.
constexpr TRgb LineRgb(TLineColour colour, TRgb windowText) {
  switch (colour) {
    case TLineColour::Received: return ReceivedRgb;
    case TLineColour::Sent: return SentRgb;
    case TLineColour::Error: return ErrorRgb;
    case TLineColour::WindowText: break;
  }
  return windowText;
}

struct TDialogLine {
  std::string text;  // GBK; may hold line breaks (then it shows as several lines)
  TLineColour colour;
};

enum class TDialogPaneId : std::uint8_t { Dialog, DialogHex };

// One rich-text pane as the log fills it.
class TDialogPane {
 public:
  const std::vector<TDialogLine>& Lines() const { return lines_; }
  // Lines as the pane counts them: a text with n line breaks (CR LF, lone CR
  // or lone LF) counts n + 1.
  std::size_t LineCount() const { return lineCount_; }

 private:
  friend class TDialogLog;
  std::vector<TDialogLine> lines_;
  std::size_t lineCount_ = 0;
  TLineColour insertColour_ = TLineColour::WindowText;
};

class IDialogLogObserver {
 public:
  virtual ~IDialogLogObserver() = default;
  virtual void LineAppended(TDialogPaneId pane, const TDialogLine& line) = 0;
  virtual void PaneCleared(TDialogPaneId pane) = 0;
};

class TDialogLog : public IDialogLog {
 public:
  // A pane that reaches this many lines is cleared completely.
  static constexpr std::size_t LineLimit = 65535;

  void LogReceived(std::string_view text) override;
  void LogSent(std::string_view text) override;
  void LogInfo(std::string_view text) override;
  void LogError(std::string_view text) override;

  // Sets the colour of the next insertion in edtDialog (and in edtDialogHex
  // while the mirror is on), then appends the text.
  void LogLine(std::string_view text, TLineColour colour);

  // Appends the text as one line in the colour last set for each pane, the
  // values of secret parameters masked (MaskSecrets); mirrors it as hex
  // ("41 54 " for AT) while the mirror is on. Never throws: a failure loses
  // the line.
  void AppendDialogLine(std::string_view text);

  // Switched by the About window; false at start.
  bool HexMirrorOn() const { return hexMirrorOn_; }
  void SetHexMirrorOn(bool on) { hexMirrorOn_ = on; }

  // The clear command of the panes' pop-up menu.
  void Clear(TDialogPaneId pane);

  const TDialogPane& edtDialog() const { return dialog_; }
  const TDialogPane& edtDialogHex() const { return dialogHex_; }

  // Observers are not owned; remove one before it is destroyed.
  void AddObserver(IDialogLogObserver* observer);
  void RemoveObserver(IDialogLogObserver* observer);

 private:
  TDialogPane& Pane(TDialogPaneId id) { return id == TDialogPaneId::Dialog ? dialog_ : dialogHex_; }
  void AppendTo(TDialogPaneId id, std::string text);
  template <typename Call>
  void Notify(Call call);

  TDialogPane dialog_;
  TDialogPane dialogHex_;
  bool hexMirrorOn_ = false;
  std::vector<IDialogLogObserver*> observers_;
};

}  // namespace dtu
