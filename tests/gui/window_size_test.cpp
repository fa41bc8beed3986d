// Every control of the window stays reachable at any size the window allows:
// what does not fit is either in a scroll area or makes the minimum size.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

#include "PictureChecks.h"
#include "WindowFixture.h"
#include "gui/FitPictureLabel.h"
#include "form/WindowPlacement.h"

namespace dtu {
namespace {

using test::IsPlain;
using test::WindowFixture;

bool InScrollArea(const QWidget* widget) {
  for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<const QScrollArea*>(w) != nullptr) return true;
  }
  return false;
}

// Visible controls outside the scroll areas that the window shows only in part.
QStringList CutControls(const QWidget* window) {
  QStringList cut;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    const bool control = qobject_cast<const QAbstractButton*>(w) != nullptr ||
                         qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QLineEdit*>(w) != nullptr ||
                         qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
                         qobject_cast<const QProgressBar*>(w) != nullptr;
    if (!control || !w->isVisible() || w->objectName().isEmpty() || InScrollArea(w)) continue;
    if (qobject_cast<const QComboBox*>(w->parentWidget()) != nullptr) continue;  // a list's own parts
    const QRect shown = w->visibleRegion().boundingRect();
    if (shown.size() != w->size()) {
      cut << QStringLiteral("%1 (%2x%3 of %4x%5)")
                 .arg(w->objectName())
                 .arg(shown.width())
                 .arg(shown.height())
                 .arg(w->width())
                 .arg(w->height());
    }
  }
  return cut;
}

// Every part that may be hidden, shown: the advanced parameters, the SMS
// console, the progress bar and the hex pane.
void ShowEveryPart(WindowFixture& f) {
  f.form.rzchckbxMore.SetChecked(true);
  f.form.mniSms.Click();
  f.form.rzpbWhile.SetVisible(true);
  f.form.edtDialogHex.SetVisible(true);
}

// Runs the layout passes a resize or a shown part asks for until the
// window's minimum size stops changing: the command buttons' panel asks for
// its height only once it knows its width.
void SettleLayouts(QWidget* window) {
  QSize before;
  for (int pass = 0; pass < 10 && before != window->minimumSizeHint(); ++pass) {
    before = window->minimumSizeHint();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// Whole lines the dialog pane shows.
int DialogLines(const WindowFixture& f) {
  const auto* dialog = f.Widget<QPlainTextEdit>("edtDialog");
  return dialog == nullptr ? 0 : dialog->viewport()->height() / dialog->fontMetrics().lineSpacing();
}

}  // namespace

class WindowSizeTest : public QObject {
  Q_OBJECT

 private slots:
  void EveryControlReachableAtTheSmallestSizes_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("everything");
    for (bool chinese : {false, true}) {
      for (bool everything : {false, true}) {
        QTest::addRow("%s%s", chinese ? "cn" : "en", everything ? " all parts shown" : "") << chinese << everything;
      }
    }
  }
  // Laptop screens: the window opens inside the area the desktop leaves it,
  // every control reachable, the dialog log 8 lines high or more.
  void OpensToFitLaptopScreens_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<bool>("everything");
    QTest::addColumn<QRect>("available");
    const QList<std::pair<const char*, QRect>> screens = {
        {"1024x600", QRect(0, 0, 1024, 600)},
        {"1366x768 panel below", QRect(0, 0, 1366, 768 - 32)},
        {"1366x768 panel above", QRect(0, 32, 1366, 768 - 32)},
    };
    for (const auto& [name, available] : screens) {
      for (bool chinese : {false, true}) {
        for (bool everything : {false, true}) {
          QTest::addRow("%s %s%s", name, chinese ? "cn" : "en", everything ? " all parts shown" : "")
              << chinese << everything << available;
        }
      }
    }
  }
  void OpensToFitLaptopScreens() {
    QFETCH(bool, chinese);
    QFETCH(bool, everything);
    QFETCH(QRect, available);
    WindowFixture f(chinese);
    QVERIFY(f.Show());
    if (everything) ShowEveryPart(f);
    SettleLayouts(f.window.get());
    const QSize minimum = f.window->minimumSizeHint();
    const TWindowRect start =
        StartGeometry({available.x(), available.y(), available.width(), available.height()}, minimum.width(),
                      minimum.height());
    // The window and its frame fit the area.
    QVERIFY2(start.Width + kWindowFrameWidth <= available.width() &&
                 start.Height + kWindowFrameHeight <= available.height(),
             qPrintable(QStringLiteral("%1x%2 for %3x%4 (narrowest %5x%6)")
                            .arg(start.Width)
                            .arg(start.Height)
                            .arg(available.width())
                            .arg(available.height())
                            .arg(minimum.width())
                            .arg(minimum.height())));
    QVERIFY(QRect(start.X, start.Y, start.Width, start.Height).intersects(available));

    f.window->setGeometry(start.X, start.Y, start.Width, start.Height);
    QTRY_COMPARE(f.window->size(), QSize(start.Width, start.Height));
    SettleLayouts(f.window.get());
    QCOMPARE(f.window->size(), QSize(start.Width, start.Height));
    const QStringList cut = CutControls(f.window.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    // The dialog's room is shared with the hex pane when that is shown.
    if (!everything) QVERIFY2(DialogLines(f) >= 8, qPrintable(QString::number(DialogLines(f))));

    // The banner's small texts are drawn readable or left out (the
    // subtitle's letters would be 5 pixels high at 1024x600).
    auto* banner = f.Widget<TFitPictureLabel>("imgWkMod");
    const QImage drawn = banner->grab().toImage();
    const QList<bool> shown = banner->TextsShown();
    QCOMPARE(shown.size(), banner->PictureTexts().size());
    for (int i = 0; i < shown.size(); ++i) {
      const TPictureText& text = banner->PictureTexts()[i];
      const QRect area = banner->ShownArea(text.Area);
      const double pixels = text.PixelSize * area.height() / text.Area.height();
      QVERIFY2(shown[i] ? pixels >= TFitPictureLabel::kReadablePixels - 0.5 : IsPlain(drawn, area),
               qPrintable(QStringLiteral("text %1 at %2 px").arg(i).arg(pixels)));
    }
    if (available.width() == 1024) QVERIFY(!shown.at(0));
  }

  void EveryControlReachableAtTheSmallestSizes() {
    QFETCH(bool, chinese);
    QFETCH(bool, everything);
    WindowFixture f(chinese);
    QVERIFY(f.Show());
    if (everything) ShowEveryPart(f);
    QTest::qWait(50);
    const int narrowest = f.window->minimumSizeHint().width();
    // The smallest the window allows, and the narrowest at a low height.
    for (const QSize asked : {QSize(1, 1), QSize(narrowest, 560), QSize(narrowest + 200, 1)}) {
      f.window->resize(asked);
      QTest::qWait(50);  // the layouts settle, minimum sizes included
      f.window->resize(asked);
      QTest::qWait(50);
      const QStringList cut = CutControls(f.window.get());
      QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("at %1x%2: ").arg(f.window->width()).arg(f.window->height()) +
                                         cut.join(QStringLiteral("; "))));
    }
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::WindowSizeTest)
#include "window_size_test.moc"
