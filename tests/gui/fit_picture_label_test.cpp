// The banner's label: a picture that shrinks with its room draws each of
// its texts readable or not at all, the text's place then filled with the
// background around it.
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include "PictureChecks.h"
#include "gui/FitPictureLabel.h"

namespace dtu {
namespace {

using test::IsPlain;

// A dark vertical gradient, 400 x 100, with a white bar where a text would be.
QImage PictureWithText(const QRect& text) {
  QImage picture(400, 100, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(20 + x / 8, 40 + y / 2, 90));
  }
  QPainter(&picture).fillRect(text, Qt::white);
  return picture;
}

}  // namespace

class FitPictureLabelTest : public QObject {
  Q_OBJECT

 private slots:
  void TextsTooSmallToReadAreLeftOut_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("shown");
    // The text's letters are 12 pixels high at full size.
    QTest::addRow("full size") << 400 << true;
    QTest::addRow("wider than the picture") << 600 << true;
    QTest::addRow("letters of 9 pixels") << 300 << true;
    QTest::addRow("letters of 8 pixels") << 267 << false;
    QTest::addRow("half size") << 200 << false;
  }
  void TextsTooSmallToReadAreLeftOut() {
    QFETCH(int, width);
    QFETCH(bool, shown);
    const QRect text(40, 40, 120, 12);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("banner.png"));
    QVERIFY(PictureWithText(text).save(path));

    TFitPictureLabel label;
    label.SetPicturePath(path);
    // The area leaves a pixel of background above and below the bar.
    label.SetPictureTexts({{text.adjusted(-2, -2, 2, 2), 12}});
    label.resize(width, label.heightForWidth(width));
    QCOMPARE(label.TextsShown(), QList<bool>{shown});

    const QImage drawn = label.grab().toImage();
    const QRect area = label.ShownArea(text);
    QVERIFY(!area.isEmpty());
    QCOMPARE(IsPlain(drawn, area.adjusted(-1, -1, 1, 1)), !shown);
    // Left out, the text's place takes the background: the colours of the
    // rows just above and below it, blended.
    if (!shown) {
      const QColor middle = drawn.pixelColor(area.center());
      const QColor expected = drawn.pixelColor(area.center().x(), area.top() - 2);
      QVERIFY2(std::abs(middle.blue() - expected.blue()) <= 4 && std::abs(middle.red() - expected.red()) <= 4,
               qPrintable(middle.name() + QLatin1Char(' ') + expected.name()));
    }
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::FitPictureLabelTest)
#include "fit_picture_label_test.moc"
