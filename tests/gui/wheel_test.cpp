// The two parameter areas: the wheel scrolls the area under the pointer one
// line per notch whatever has the focus, a list under the pointer keeps its
// choice, elsewhere the wheel goes where it always goes; a click on an area
// takes the focus.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "WindowFixture.h"
#include "form/StoreOps.h"

namespace dtu {
namespace {

using test::WindowFixture;

constexpr int kNotch = 120;

// A wheel turn over `target`'s centre, delivered as the system would.
void Turn(QWidget* target, int delta) {
  const QPointF local = QRectF(target->rect()).center();
  QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

int Position(WindowFixture& f, const char* area) {
  return f.Widget<QAbstractScrollArea>(area)->verticalScrollBar()->value();
}

int Step(WindowFixture& f, const char* area) {
  return f.Widget<QAbstractScrollArea>(area)->verticalScrollBar()->singleStep();
}

// Both areas short enough to scroll: NET page, advanced parameters shown,
// the window at its smallest and the areas capped (the window's minimum
// height leaves room for every command button), the focus in the send box.
bool ShowScrolling(WindowFixture& f) {
  ApplyWorkMode(f.form, "NET");
  f.form.rzchckbxMore.SetChecked(true);
  if (!f.Show()) return false;
  for (const char* area : {"advscrlbxPara", "advscrlbxBase"}) f.Widget<QWidget>(area)->setMaximumHeight(200);
  f.window->resize(f.window->minimumSizeHint().width(), 420);
  f.Widget<QPlainTextEdit>("edtSend")->setFocus();
  return QTest::qWaitFor(
      [&f] {
        return f.Widget<QAbstractScrollArea>("advscrlbxPara")->verticalScrollBar()->maximum() > 0 &&
               f.Widget<QAbstractScrollArea>("advscrlbxBase")->verticalScrollBar()->maximum() > 0;
      },
      5000);
}

}  // namespace

class WheelTest : public QObject {
  Q_OBJECT

 private slots:
  void WheelOverParameterPageScrollsIt() {
    WindowFixture f(false);
    QVERIFY(ShowScrolling(f));
    auto* protocol = f.Widget<QComboBox>("cbbProtocolA");
    Turn(protocol, -kNotch);  // down
    QCOMPARE(Position(f, "advscrlbxPara"), Step(f, "advscrlbxPara"));
    QCOMPARE(f.form.cbbProtocolA.ItemIndex(), 0);  // the list under the pointer kept its choice
    Turn(protocol, -kNotch);
    QCOMPARE(Position(f, "advscrlbxPara"), 2 * Step(f, "advscrlbxPara"));
    Turn(f.Widget<QWidget>("advscrlbxPara"), kNotch);  // up, over the area's own frame
    QCOMPARE(Position(f, "advscrlbxPara"), Step(f, "advscrlbxPara"));
    QCOMPARE(Position(f, "advscrlbxBase"), 0);
  }

  void WheelOverGlobalParametersScrollsThem() {
    WindowFixture f(true);
    QVERIFY(ShowScrolling(f));
    auto* baud = f.Widget<QComboBox>("cbbBaud");
    const int choice = baud->currentIndex();
    Turn(baud, -kNotch);
    QCOMPARE(Position(f, "advscrlbxBase"), Step(f, "advscrlbxBase"));
    QCOMPARE(baud->currentIndex(), choice);
    QCOMPARE(Position(f, "advscrlbxPara"), 0);
  }

  // A fine wheel's small turns add up to whole lines.
  void FineWheelAddsUpToLines() {
    WindowFixture f(false);
    QVERIFY(ShowScrolling(f));
    auto* area = f.Widget<QWidget>("advscrlbxPara");
    Turn(area, -kNotch / 2);
    QCOMPARE(Position(f, "advscrlbxPara"), 0);
    Turn(area, -kNotch / 2);
    QCOMPARE(Position(f, "advscrlbxPara"), Step(f, "advscrlbxPara"));
  }

  // A click on a parameter area or group takes the focus from the edit that
  // had it, so that the wheel and keys no longer go there.
  void ClickOnParameterAreaTakesTheFocus() {
    WindowFixture f(false);
    QVERIFY(ShowScrolling(f));
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    for (const char* name : {"rzgrpbxUart", "rzgrpbxMore", "advscrlbxPara"}) {
      auto* edit = f.Widget<QLineEdit>("edtUARTFT");
      edit->setFocus();
      QTRY_VERIFY(edit->hasFocus());
      auto* area = f.Widget<QWidget>(name);
      QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(2, area->height() - 2));  // its margin
      QTRY_VERIFY2(area->hasFocus(), name);
    }
  }

  // Elsewhere the wheel is delivered as usual: the dialog pane scrolls itself.
  void WheelElsewhereIsDeliveredAsUsual() {
    WindowFixture f(false);
    QVERIFY(ShowScrolling(f));
    for (int i = 0; i < 200; ++i) f.log.LogInfo("line " + std::to_string(i));
    auto* dialog = f.Widget<QPlainTextEdit>("edtDialog");
    QTRY_VERIFY(dialog->verticalScrollBar()->value() > 0);
    const int bottom = dialog->verticalScrollBar()->value();
    Turn(dialog->viewport(), kNotch);
    QVERIFY(dialog->verticalScrollBar()->value() < bottom);
    QCOMPARE(Position(f, "advscrlbxPara"), 0);
    QCOMPARE(Position(f, "advscrlbxBase"), 0);
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::WheelTest)
#include "wheel_test.moc"
