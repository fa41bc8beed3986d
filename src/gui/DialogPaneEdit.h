#pragma once
// One dialog pane: a text box that takes coloured lines at its end. Lines
// given during one event-loop turn are inserted together on the next turn,
// which keeps a flood of received lines cheap; each keeps its own colour
// whatever the user does with the caret or the selection.
#include <vector>

#include <QPlainTextEdit>
#include <QString>
#include <QTextCharFormat>

#include "ui/DialogLog.h"

namespace dtu {

class TDialogPaneEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TDialogPaneEdit(QWidget* parent = nullptr);

  // Queues `text` as a new last line; CR LF, lone CR and lone LF in it start
  // further lines.
  void AppendLine(const QString& text, TLineColour colour);
  // Removes every line, the queued ones too.
  void ClearLines();
  // Inserts the queued lines now and scrolls to the last line. Runs by
  // itself on the next event-loop turn after an AppendLine.
  void FlushPending();
  bool HasPending() const { return !pending_.empty(); }

  // The colour a line of this kind is drawn in.
  QColor ColourOf(TLineColour colour) const;

 private:
  struct TPendingLine {
    QString text;
    TLineColour colour;
  };

  void ScrollToLastLine();

  std::vector<TPendingLine> pending_;
  bool flushQueued_ = false;
  // True once a line was appended since the last clear, so an empty first
  // line still counts as a line.
  bool hasLines_ = false;
};

}  // namespace dtu
