#include "gui/ButtonFlowLayout.h"

#include <QWidget>
#include <algorithm>

namespace dtu {

TButtonFlowLayout::TButtonFlowLayout(QWidget* parent, int spacing, int minColumns)
    : QLayout(parent), gap_(spacing), minColumns_(std::max(1, minColumns)) {
  setContentsMargins(0, 0, 0, 0);
}

TButtonFlowLayout::~TButtonFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TButtonFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int TButtonFlowLayout::count() const { return static_cast<int>(items_.size()); }
QLayoutItem* TButtonFlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* TButtonFlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations TButtonFlowLayout::expandingDirections() const { return {}; }
bool TButtonFlowLayout::hasHeightForWidth() const { return true; }

int TButtonFlowLayout::heightForWidth(int width) const { return Arrange(QRect(0, 0, width, 0), false); }

// Every cell is as large as the largest button wants.
QSize TButtonFlowLayout::CellSize() const {
  QSize cell(0, 0);
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    cell = cell.expandedTo(item->sizeHint());
  }
  return cell;
}

int TButtonFlowLayout::VisibleCount() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](QLayoutItem* i) { return !i->isEmpty(); }));
}

int TButtonFlowLayout::ColumnsAt(int width) const {
  const QSize cell = CellSize();
  const QMargins m = contentsMargins();
  const int inner = width - m.left() - m.right();
  if (cell.width() <= 0) return 1;
  // Never fewer than the minimum width holds: a narrower rectangle only comes
  // in a layout pass before the window's own (the first one at start), and
  // the tall panel it would ask for would stretch the window for good.
  const int columns = std::max(minColumns_, (inner + gap_) / (cell.width() + gap_));
  return std::min(columns, std::max(1, VisibleCount()));
}

QSize TButtonFlowLayout::sizeHint() const {
  // Three columns when there is room; the layout shrinks to fewer.
  const QSize cell = CellSize();
  const QMargins m = contentsMargins();
  const int columns = std::min(3, std::max(1, VisibleCount()));
  const int width = columns * cell.width() + (columns - 1) * gap_ + m.left() + m.right();
  return QSize(width, heightForWidth(width));
}

QSize TButtonFlowLayout::minimumSize() const {
  const QSize cell = CellSize();
  const QMargins m = contentsMargins();
  const int columns = std::min(minColumns_, std::max(1, VisibleCount()));
  return QSize(columns * cell.width() + (columns - 1) * gap_ + m.left() + m.right(),
               cell.height() + m.top() + m.bottom());
}

void TButtonFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
  // Rows that do not fit would be cut off and their buttons unreachable: the
  // panel asks for the height its rows need at this width, and the window's
  // minimum size takes that in.
  if (QWidget* panel = parentWidget()) {
    const QMargins frame = panel->contentsMargins();
    const int need = heightForWidth(rect.width()) + frame.top() + frame.bottom();
    if (panel->minimumHeight() != need) panel->setMinimumHeight(need);
  }
}

// Places the visible buttons row by row, cells stretched to share the width
// evenly; returns the height used.
int TButtonFlowLayout::Arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  const QSize cell = CellSize();
  const int visible = VisibleCount();
  if (visible == 0) return m.top() + m.bottom();
  const int columns = ColumnsAt(rect.width());
  const int rows = (visible + columns - 1) / columns;
  const int cellWidth = std::max(cell.width(), (area.width() - (columns - 1) * gap_) / columns);
  if (apply) {
    int n = 0;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      const int row = n / columns;
      const int column = n % columns;
      item->setGeometry(QRect(area.x() + column * (cellWidth + gap_), area.y() + row * (cell.height() + gap_),
                              cellWidth, cell.height()));
      ++n;
    }
  }
  return rows * cell.height() + (rows - 1) * gap_ + m.top() + m.bottom();
}

}  // namespace dtu
