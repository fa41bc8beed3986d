#pragma once
// A label whose picture shrinks with the room it is given, keeping its
// shape: a banner that would otherwise fix the window's narrowest width.
// At its full size and above it draws the picture as it is, centred.
#include <QLabel>

namespace dtu {

class TFitPictureLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TFitPictureLabel(QWidget* parent = nullptr);

  // Down to half the picture's size.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace dtu
