#pragma once
// A label that reports a left-button click (press and release on the label),
// like a picture or link control with a click handler.
#include <QLabel>

namespace dtu {

class TClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TClickableLabel(QWidget* parent = nullptr) : QLabel(parent) {}

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace dtu
