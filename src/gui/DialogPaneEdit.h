#pragma once
// One dialog pane: a text box that takes coloured lines at its end. Each line
// keeps its own colour whatever the user does with the caret or selection.
// Lines are inserted in batches, at most one batch (and so one repaint) per
// FlushInterval: a flood of received lines then costs little more than
// the text it adds, while a lone line still shows on the next turn.
#include <vector>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCharFormat>
#include <QTimer>

#include "app/DialogLog.h"

namespace dtu {

// The monospaced font of the dialog log and the console at the size of
// `base`: the system's fixed font, Chinese from its fall-back fonts.
QFont LogFont(const QFont& base);

class TDialogPaneEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  // The shortest time between two batches.
  static constexpr int FlushIntervalMs = 16;

  explicit TDialogPaneEdit(QWidget* parent = nullptr);

  // Queues `text` as a new last line; CR LF, lone CR and lone LF in it start
  // further lines.
  void AppendLine(const QString& text, TLineColour colour);
  // Removes every line, the queued ones too.
  void ClearLines();
  // Inserts the queued lines now and scrolls to the last line. Runs by
  // itself from the event loop after an AppendLine.
  void FlushPending();
  bool HasPending() const { return !pending_.empty(); }

  // The colour a line of this kind is drawn in.
  QColor ColourOf(TLineColour colour) const;

 protected:
  // A pane that shows its last line keeps showing it when its size changes.
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct TPendingLine {
    QString text;
    TLineColour colour;
  };

  void ScrollToLastLine();
  bool ShowsLastLine() const;

  std::vector<TPendingLine> pending_;
  QTimer flushTimer_;
  QElapsedTimer sinceFlush_;
  // True once a line was appended since the last clear, so an empty first
  // line still counts as a line.
  bool hasLines_ = false;
};

}  // namespace dtu
