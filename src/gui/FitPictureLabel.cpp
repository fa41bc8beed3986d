#include "gui/FitPictureLabel.h"

#include <algorithm>

#include <QImageReader>
#include <QPainter>

namespace dtu {

TFitPictureLabel::TFitPictureLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TFitPictureLabel::SetPicturePath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  pathSize_ = path.isEmpty() ? QSize() : QImageReader(path).size();
  decoded_ = QPixmap();
  isDecoded_ = false;
  clear();  // a picture set through QLabel would be drawn instead
  updateGeometry();
  update();
}

QPixmap TFitPictureLabel::Picture() const {
  if (!isDecoded_ && !path_.isEmpty() && pathSize_.isValid()) {
    decoded_ = QPixmap(path_);
    isDecoded_ = true;
  }
  return path_.isEmpty() ? pixmap() : decoded_;
}

QSize TFitPictureLabel::PictureSize() const {
  if (!path_.isEmpty()) {
    if (isDecoded_) return decoded_.isNull() ? QSize() : decoded_.deviceIndependentSize().toSize();
    return pathSize_.isValid() ? pathSize_ : QSize();
  }
  const QPixmap picture = pixmap();
  return picture.isNull() ? QSize() : picture.deviceIndependentSize().toSize();
}

QSize TFitPictureLabel::sizeHint() const {
  const QSize picture = PictureSize();
  return picture.isEmpty() ? QLabel::sizeHint() : picture;
}

QSize TFitPictureLabel::minimumSizeHint() const {
  const QSize picture = PictureSize();
  return picture.isEmpty() ? QLabel::minimumSizeHint() : picture / 2;
}

bool TFitPictureLabel::hasHeightForWidth() const { return !PictureSize().isEmpty(); }

int TFitPictureLabel::heightForWidth(int width) const {
  const QSize picture = PictureSize();
  if (picture.isEmpty()) return QLabel::heightForWidth(width);
  return std::min(picture.height(), picture.height() * width / std::max(1, picture.width()));
}

void TFitPictureLabel::paintEvent(QPaintEvent* event) {
  const QPixmap picture = Picture();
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
