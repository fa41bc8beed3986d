#include "gui/DialogPaneEdit.h"

#include <QFontDatabase>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace dtu {
namespace {

// The pane breaks lines where the model counts them: CR LF, lone CR, lone LF.
QString WithLineFeeds(QString text) {
  if (text.contains(QLatin1Char('\r'))) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }
  return text;
}

}  // namespace

QFont LogFont(const QFont& base) {
  // The desktop's fixed-pitch font at the window's size; the characters it
  // lacks (Chinese) come from the fonts the system falls back to. A CJK
  // fixed-pitch face of its own would be read whole at every start.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(base.pointSizeF());
  return font;
}

TDialogPaneEdit::TDialogPaneEdit(QWidget* parent) : QPlainTextEdit(parent) {
  // The log can hold 65535 lines; an undo history of all of them would only
  // cost memory and time.
  document()->setUndoRedoEnabled(false);
  setMaximumBlockCount(0);  // the log clears the pane itself at its limit
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab goes on to the next control, as from the send box; it does not put a
  // tab into the log.
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFont(LogFont(font()));
  flushTimer_.setSingleShot(true);
  connect(&flushTimer_, &QTimer::timeout, this, &TDialogPaneEdit::FlushPending);
}

QColor TDialogPaneEdit::ColourOf(TLineColour colour) const {
  const QColor text = palette().color(QPalette::Text);
  const TRgb windowText{static_cast<std::uint8_t>(text.red()), static_cast<std::uint8_t>(text.green()),
                        static_cast<std::uint8_t>(text.blue())};
  const TRgb rgb = LineRgb(colour, windowText);
  return QColor(rgb.red, rgb.green, rgb.blue);
}

void TDialogPaneEdit::AppendLine(const QString& text, TLineColour colour) {
  pending_.push_back(TPendingLine{WithLineFeeds(text), colour});
  if (!flushTimer_.isActive()) {
    const qint64 wait = sinceFlush_.isValid() ? FlushIntervalMs - sinceFlush_.elapsed() : 0;
    flushTimer_.start(wait > 0 ? static_cast<int>(wait) : 0);
  }
}

void TDialogPaneEdit::ClearLines() {
  pending_.clear();
  hasLines_ = false;
  clear();
  // clear() resets the document's state; keep the undo history off.
  document()->setUndoRedoEnabled(false);
  ScrollToLastLine();
}

void TDialogPaneEdit::FlushPending() {
  flushTimer_.stop();
  if (pending_.empty()) return;

  QTextCharFormat formats[4];
  for (TLineColour c : {TLineColour::WindowText, TLineColour::Received, TLineColour::Sent, TLineColour::Error}) {
    formats[static_cast<int>(c)].setForeground(ColourOf(c));
  }

  // A cursor of our own: the user's caret and selection stay where they are.
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  for (const TPendingLine& line : pending_) {
    const QTextCharFormat& format = formats[static_cast<int>(line.colour)];
    if (hasLines_ || !document()->isEmpty()) cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line.text, format);
    hasLines_ = true;
  }
  cursor.endEditBlock();
  pending_.clear();
  ScrollToLastLine();
  sinceFlush_.start();
}

void TDialogPaneEdit::resizeEvent(QResizeEvent* event) {
  const bool atEnd = ShowsLastLine();
  QPlainTextEdit::resizeEvent(event);
  if (atEnd) ScrollToLastLine();
}

void TDialogPaneEdit::showEvent(QShowEvent* event) {
  // Lines that came while the pane was hidden were scrolled to in a size it
  // no longer has.
  QPlainTextEdit::showEvent(event);
  ScrollToLastLine();
}

bool TDialogPaneEdit::ShowsLastLine() const {
  const QScrollBar* bar = verticalScrollBar();
  return bar->value() == bar->maximum();
}

void TDialogPaneEdit::ScrollToLastLine() {
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace dtu
