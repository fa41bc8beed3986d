#pragma once
// A combo box that tells when its list opens and closes, so the port list can
// be refilled as it drops down.
#include <QComboBox>

namespace dtu {

class TDropDownComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;

  void showPopup() override;
  void hidePopup() override;

 signals:
  void DroppingDown();
  void ClosedUp();
};

}  // namespace dtu
