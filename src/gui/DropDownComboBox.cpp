#include "gui/DropDownComboBox.h"

namespace dtu {

void TDropDownComboBox::showPopup() {
  emit DroppingDown();
  QComboBox::showPopup();
}

void TDropDownComboBox::hidePopup() {
  QComboBox::hidePopup();
  emit ClosedUp();
}

}  // namespace dtu
