#pragma once
// A label whose picture shrinks with the room it is given, keeping its
// shape: a banner that would otherwise fix the window's narrowest width.
// At its full size and above it draws the picture as it is, centred. Texts
// drawn into the picture that shrinking would make too small to read are
// left out instead, their area filled with the background around them.
//
// The picture is named by its file and decoded when first drawn or asked
// for: only its size, read from the file's header, is needed to lay the
// window out, so a window's start does not wait for the decoding.

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

namespace dtu {

// A text in a picture: the area it takes, in the picture's pixels at full
// size, with the background above and below it plain (a gradient at most),
// and the size of its letters (the font's pixel size) there.
struct TPictureText {
  QRect Area;
  double PixelSize = 0;
};

class TFitPictureLabel : public QLabel {
  Q_OBJECT

 public:
  // The smallest letters drawn: the pixel size below which the desktop's
  // fonts no longer keep Chinese strokes, or Latin letters such as e, c and
  // o, apart (a 9 pt text on a 96 dpi screen is 12 pixels).
  static constexpr double kReadablePixels = 9;

  explicit TFitPictureLabel(QWidget* parent = nullptr);

  // The texts drawn into every picture this label shows.
  void SetPictureTexts(QList<TPictureText> texts);
  const QList<TPictureText>& PictureTexts() const { return texts_; }
  // Where the label draws a part of its picture (given in the picture's
  // pixels at full size) at its present size.
  QRect ShownArea(const QRect& pictureArea) const;
  // Whether each of them is drawn at the label's present size.
  QList<bool> TextsShown() const;

  // The picture in `path` (a file or a resource); an empty path, or one that
  // holds no picture, shows nothing.
  void SetPicturePath(const QString& path);
  // The picture shown, decoded now if it has not been yet; null when none.
  QPixmap Picture() const;

  // Down to half the picture's size.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize PictureSize() const;
  // The size the picture is drawn at in the label's present size.
  QSize ShownSize(QSize full) const;
  // The picture without the texts `hidden` marks (one bit per text).
  QPixmap WithoutTexts(const QPixmap& picture, unsigned hidden) const;

  QList<TPictureText> texts_;
  mutable QPixmap withoutTexts_;  // the last picture made by WithoutTexts
  mutable qint64 withoutTextsOf_ = 0;  // the cache key of the picture it was made of
  mutable unsigned withoutTextsMask_ = 0;
  QString path_;
  QSize pathSize_;           // the size the file's header gives
  mutable QPixmap decoded_;  // once decoded
  mutable bool isDecoded_ = false;
};

}  // namespace dtu
