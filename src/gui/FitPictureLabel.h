#pragma once
// A label whose picture shrinks with the room it is given, keeping its
// shape: a banner that would otherwise fix the window's narrowest width.
// At its full size and above it draws the picture as it is, centred.
//
// The picture is named by its file and decoded when first drawn or asked
// for: only its size, read from the file's header, is needed to lay the
// window out, so a window's start does not wait for the decoding.

#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace dtu {

class TFitPictureLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TFitPictureLabel(QWidget* parent = nullptr);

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

  QString path_;
  QSize pathSize_;           // the size the file's header gives
  mutable QPixmap decoded_;  // once decoded
  mutable bool isDecoded_ = false;
};

}  // namespace dtu
