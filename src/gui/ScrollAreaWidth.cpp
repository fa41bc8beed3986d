/*
 * Sets a QScrollArea's minimum width from its contents' minimum width, and also its maximum width
 * when fixed. It refits whenever the contents ask for a new layout.
 */
#include "gui/ScrollAreaWidth.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace dtu {

TScrollAreaWidth::TScrollAreaWidth(QScrollArea* area, bool fixed) : QObject(area), area_(area), fixed_(fixed) {
  if (area_->widget() != nullptr) area_->widget()->installEventFilter(this);
  Fit();
}

void TScrollAreaWidth::Fit() {
  if (area_ == nullptr || area_->widget() == nullptr) return;
  const int contents = area_->widget()->minimumSizeHint().width();
  const int scrollBar = area_->verticalScrollBar()->sizeHint().width();
  // Adds room for the vertical bar and both sides of the frame. Contents of 300, a bar of 15 and a
  // frame of 1 give 317.
  const int width = contents + scrollBar + 2 * area_->frameWidth();
  if (area_->minimumWidth() != width) area_->setMinimumWidth(width);
  if (fixed_ && area_->maximumWidth() != width) area_->setMaximumWidth(width);
}

bool TScrollAreaWidth::eventFilter(QObject* watched, QEvent* event) {
  // Returns false so the layout request still reaches the contents.
  if (event->type() == QEvent::LayoutRequest && area_ != nullptr && watched == area_->widget()) Fit();
  return false;
}

}  // namespace dtu
