/*
 * A word-wrapped label whose size hints keep its caption on one line when there is room, and allow
 * at most two lines otherwise. Its minimum width is that of the best split at one space.
 */
#include "gui/TwoLineLabel.h"

#include <QFontMetrics>

#include <algorithm>

namespace dtu {

TTwoLineLabel::TTwoLineLabel(QWidget* parent) : QLabel(parent) { setWordWrap(true); }

namespace {

// Room for rounding in the text layout, so the halves never break again.
constexpr int kSlack = 2;

QSize Frame(const QLabel& label) {
  const QMargins m = label.contentsMargins();
  const int indent = std::max(0, label.indent());
  return QSize(m.left() + m.right() + 2 * label.margin() + indent, m.top() + m.bottom() + 2 * label.margin());
}

}  // namespace

QSize TTwoLineLabel::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return QSize(metrics.horizontalAdvance(text()) + kSlack, metrics.height()) + Frame(*this);
}

QSize TTwoLineLabel::minimumSizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  const QString caption = text();
  int narrowest = metrics.horizontalAdvance(caption);
  int lines = 1;
  // Tries every space. For 'Send SMS now' the splits give max(Send, SMS now) and max(Send SMS,
  // now), and the narrowest wins if it is narrower than the whole line.
  for (qsizetype space = caption.indexOf(QLatin1Char(' ')); space >= 0;
       space = caption.indexOf(QLatin1Char(' '), space + 1)) {
    const int width = std::max(metrics.horizontalAdvance(caption.left(space)),
                               metrics.horizontalAdvance(caption.mid(space + 1)));
    if (width < narrowest) {
      narrowest = width;
      lines = 2;
    }
  }
  // One line adds no line spacing; two lines add one lineSpacing to the font height.
  return QSize(narrowest + kSlack, metrics.lineSpacing() * (lines - 1) + metrics.height()) + Frame(*this);
}

}  // namespace dtu
