/*
 * A stacked widget whose size hints are those of its current page, falling back to the stack's own
 * when there is none.
 */
#include "gui/CurrentPageStack.h"

namespace dtu {

TCurrentPageStack::TCurrentPageStack(QWidget* parent) : QStackedWidget(parent) {
  // Page changes make layouts ask for the size hint again.
  connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize TCurrentPageStack::sizeHint() const {
  const QWidget* page = currentWidget();
  return page != nullptr ? page->sizeHint() : QStackedWidget::sizeHint();
}

QSize TCurrentPageStack::minimumSizeHint() const {
  const QWidget* page = currentWidget();
  return page != nullptr ? page->minimumSizeHint() : QStackedWidget::minimumSizeHint();
}

}  // namespace dtu
