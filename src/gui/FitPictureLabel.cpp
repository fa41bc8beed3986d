#include "gui/FitPictureLabel.h"

#include <QPainter>
#include <QPixmap>

namespace dtu {

TFitPictureLabel::TFitPictureLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

namespace {

QSize PictureSize(const QLabel& label) {
  const QPixmap picture = label.pixmap();
  return picture.isNull() ? QSize() : picture.deviceIndependentSize().toSize();
}

}  // namespace

QSize TFitPictureLabel::sizeHint() const {
  const QSize picture = PictureSize(*this);
  return picture.isEmpty() ? QLabel::sizeHint() : picture;
}

QSize TFitPictureLabel::minimumSizeHint() const {
  const QSize picture = PictureSize(*this);
  return picture.isEmpty() ? QLabel::minimumSizeHint() : picture / 2;
}

bool TFitPictureLabel::hasHeightForWidth() const { return !PictureSize(*this).isEmpty(); }

int TFitPictureLabel::heightForWidth(int width) const {
  const QSize picture = PictureSize(*this);
  if (picture.isEmpty()) return QLabel::heightForWidth(width);
  return std::min(picture.height(), picture.height() * width / std::max(1, picture.width()));
}

void TFitPictureLabel::paintEvent(QPaintEvent* event) {
  const QPixmap picture = pixmap();
  if (picture.isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  const QSize full = picture.deviceIndependentSize().toSize();
  const QSize shown = full.width() <= width() && full.height() <= height() ? full : full.scaled(size(), Qt::KeepAspectRatio);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
  painter.drawPixmap(target, picture);
}

}  // namespace dtu
