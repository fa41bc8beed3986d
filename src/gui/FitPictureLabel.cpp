/*
 * Draws a picture scaled down to fit the label, keeping its shape and centring it, and never
 * enlarges it. Until it is first drawn or asked for, the picture is known only by the size read
 * from its file's header, and that size drives the layout hints. At paint time, TextsShown decides
 * which texts would fall below kReadablePixels and are hidden. WithoutTexts then covers them with
 * the background around them. That result is cached by the picture's cache key and the hidden
 * mask, and setting a new path or new texts drops the cache.
 */
#include "gui/FitPictureLabel.h"

#include <algorithm>

#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace dtu {

TFitPictureLabel::TFitPictureLabel(QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TFitPictureLabel::SetPictureTexts(QList<TPictureText> texts) {
  texts_ = std::move(texts);
  withoutTexts_ = QPixmap();
  update();
}

QList<bool> TFitPictureLabel::TextsShown() const {
  const QSize full = PictureSize();
  // The scale comes from the widths alone, since ShownSize keeps the shape. For example, a 600 px
  // wide picture shown 300 px wide gives 0.5, so an 11 px text becomes 5.5 px and is reported
  // hidden. With no picture size the scale stays 1.
  const double scale = full.isEmpty() ? 1.0 : static_cast<double>(ShownSize(full).width()) / full.width();
  QList<bool> shown;
  for (const TPictureText& text : texts_) shown.append(text.PixelSize * scale >= kReadablePixels);
  return shown;
}

void TFitPictureLabel::SetPicturePath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  // Only the header is read here; an empty path or an unreadable file leaves the size invalid,
  // which later blocks decoding.
  pathSize_ = path.isEmpty() ? QSize() : QImageReader(path).size();
  decoded_ = QPixmap();
  isDecoded_ = false;
  withoutTexts_ = QPixmap();
  clear();  // a picture set through QLabel would be drawn instead
  updateGeometry();
  update();
}

QPixmap TFitPictureLabel::Picture() const {
  // Decoding is tried once: a failed decode still sets isDecoded_, leaving decoded_ null for good.
  // Without a path, QLabel's own pixmap is returned instead.
  if (!isDecoded_ && !path_.isEmpty() && pathSize_.isValid()) {
    decoded_ = QPixmap(path_);
    isDecoded_ = true;
  }
  return path_.isEmpty() ? pixmap() : decoded_;
}

QSize TFitPictureLabel::PictureSize() const {
  if (!path_.isEmpty()) {
    // After decoding, the decoded picture's size replaces the header's size, and a failed decode
    // makes the size empty.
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
  // The height follows the width but never exceeds the full height. For a 400 x 100 picture, width
  // 200 gives 50, while width 800 gives min(100, 200) = 100. The max(1, …) avoids dividing by
  // zero.
  return std::min(picture.height(), picture.height() * width / std::max(1, picture.width()));
}

void TFitPictureLabel::paintEvent(QPaintEvent* event) {
  const QPixmap picture = Picture();
  if (picture.isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  const QSize shown = ShownSize(picture.deviceIndependentSize().toSize());
  unsigned hidden = 0;
  const QList<bool> textsShown = TextsShown();
  // Only the first 32 texts fit in the mask; later ones are always drawn.
  for (int i = 0; i < textsShown.size() && i < 32; ++i) {
    if (!textsShown[i]) hidden |= 1u << i;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
  painter.drawPixmap(target, hidden == 0 ? picture : WithoutTexts(picture, hidden));
}

QRect TFitPictureLabel::ShownArea(const QRect& pictureArea) const {
  const QSize full = PictureSize();
  if (full.isEmpty()) return {};
  const QSize shown = ShownSize(full);
  const double scale = static_cast<double>(shown.width()) / full.width();
  const QPointF origin((width() - shown.width()) / 2, (height() - shown.height()) / 2);
  return QRectF(origin + QPointF(pictureArea.topLeft()) * scale, QSizeF(pictureArea.size()) * scale).toAlignedRect();
}

QSize TFitPictureLabel::ShownSize(QSize full) const {
  // A picture that fits is drawn at its full size; otherwise it is scaled to the label's size,
  // keeping its aspect ratio.
  return full.width() <= width() && full.height() <= height() ? full : full.scaled(size(), Qt::KeepAspectRatio);
}

// Each hidden text's area takes, column by column, the blend from the row
// above it to the row below it: a plain or gradient background comes back
// as it was around the text.
QPixmap TFitPictureLabel::WithoutTexts(const QPixmap& picture, unsigned hidden) const {
  if (!withoutTexts_.isNull() && withoutTextsOf_ == picture.cacheKey() && withoutTextsMask_ == hidden)
    return withoutTexts_;
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  const qreal ratio = picture.devicePixelRatio();
  for (int i = 0; i < texts_.size() && i < 32; ++i) {
    if ((hidden & (1u << i)) == 0) continue;
    // Text areas are in full-size picture pixels; the device pixel ratio turns them into the
    // image's pixels.
    const QRect area(texts_[i].Area.topLeft() * ratio, texts_[i].Area.size() * ratio);
    // The first and last rows are excluded so that the rows above and below the area always lie
    // inside the image.
    const QRect inside = area.intersected(image.rect().adjusted(0, 1, 0, -1));
    if (inside.isEmpty()) continue;
    const int above = inside.top() - 1, below = inside.bottom() + 1;
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor top = image.pixelColor(x, above), bottom = image.pixelColor(x, below);
      for (int y = inside.top(); y <= inside.bottom(); ++y) {
        // For example, with above = 9 and below = 13, row 10 gets t = 0.25, a quarter of the way
        // from the top colour to the bottom one.
        const double t = static_cast<double>(y - above) / (below - above);
        const auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t + 0.5); };
        image.setPixelColor(x, y, QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                                         mix(top.blue(), bottom.blue()), mix(top.alpha(), bottom.alpha())));
      }
    }
  }
  withoutTexts_ = QPixmap::fromImage(image);
  withoutTexts_.setDevicePixelRatio(ratio);
  withoutTextsOf_ = picture.cacheKey();
  withoutTextsMask_ = hidden;
  return withoutTexts_;
}

}  // namespace dtu
