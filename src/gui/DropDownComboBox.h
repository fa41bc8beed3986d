#pragma once
// The window's combo box. It tells when its list opens and closes, so the
// port list can be refilled as it drops down, and it makes its list only
// when that is first needed: Qt builds a list view with its model for every
// box that asks for it, a good part of the window's start.
#include <QComboBox>

namespace dtu {

class TDropDownComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDropDownComboBox(QWidget* parent = nullptr);

  // Emits ListNeeded the first time; the list exists afterwards.
  void PrepareList();
  bool ListPrepared() const { return listPrepared_; }

  // Given a contents length, the box is that wide whatever its items, as
  // with Qt's AdjustToMinimumContentsLengthWithIcon policy; setting that
  // policy would build the list at once.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  void showPopup() override;
  void hidePopup() override;

 signals:
  // The list is about to be used for the first time: shown, or reached by
  // an assistive tool.
  void ListNeeded();
  void DroppingDown();
  void ClosedUp();

 private:
  bool listPrepared_ = false;
};

}  // namespace dtu
