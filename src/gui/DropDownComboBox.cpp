#include "gui/DropDownComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>

namespace dtu {
namespace {

// An assistive tool reaches a box's list through the list's accessible
// interface, so the list is prepared when that interface is made. Returning
// no interface leaves the making to Qt. (The box's own interface will not
// do: Qt makes it whenever the box's value changes.)
QAccessibleInterface* PrepareListForAssistiveTool(const QString& /*className*/, QObject* object) {
  auto* list = qobject_cast<QAbstractItemView*>(object);
  if (list == nullptr) return nullptr;
  for (QObject* above = list->parent(); above != nullptr; above = above->parent()) {
    if (auto* box = qobject_cast<TDropDownComboBox*>(above)) {
      if (box->view() == list) box->PrepareList();
      break;
    }
  }
  return nullptr;
}

}  // namespace

TDropDownComboBox::TDropDownComboBox(QWidget* parent) : QComboBox(parent) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&PrepareListForAssistiveTool);
    return true;
  }();
  (void)factoryInstalled;
}

void TDropDownComboBox::PrepareList() {
  if (listPrepared_) return;
  listPrepared_ = true;
  emit ListNeeded();
}

QSize TDropDownComboBox::minimumSizeHint() const {
  QSize size = QComboBox::minimumSizeHint();
  // The room Qt's policy keeps for an item's icon.
  if (minimumContentsLength() > 0) size.rwidth() += iconSize().width() + 4;
  return size;
}

QSize TDropDownComboBox::sizeHint() const {
  return minimumContentsLength() > 0 ? minimumSizeHint() : QComboBox::sizeHint();
}

void TDropDownComboBox::showPopup() {
  PrepareList();
  emit DroppingDown();
  QComboBox::showPopup();
}

void TDropDownComboBox::hidePopup() {
  QComboBox::hidePopup();
  emit ClosedUp();
}

}  // namespace dtu
