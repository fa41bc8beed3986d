// Every control of the window stays reachable at any size the window allows:
// what does not fit is either in a scroll area or makes the minimum size.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>

#include "WindowFixture.h"

namespace dtu {
namespace {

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
  void EveryControlReachableAtTheSmallestSizes() {
    QFETCH(bool, chinese);
    QFETCH(bool, everything);
    WindowFixture f(chinese);
    QVERIFY(f.Show());
    if (everything) {
      f.form.rzchckbxMore.SetChecked(true);
      f.form.mniSms.Click();
      f.form.rzpbWhile.SetVisible(true);
      f.form.edtDialogHex.SetVisible(true);
    }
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
