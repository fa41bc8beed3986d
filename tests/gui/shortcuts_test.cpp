// The window-wide short cuts of the console's action table: they act
// whatever control has the focus, the send-key choice swaps Enter and
// Ctrl+Enter, and Ctrl+Delete, Ctrl+A, Ctrl+C and Ctrl+V work on the focused
// text box.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "WindowFixture.h"
#include "gui/DialogPanesView.h"
#include "form/StoreOps.h"

namespace dtu {
namespace {

using test::WindowFixture;

// Shows the window active and gives `widget` the focus.
bool Focus(WindowFixture& f, QWidget* widget) {
  if (!f.Show()) return false;
  f.window->activateWindow();
  if (!QTest::qWaitForWindowActive(f.window.get())) return false;
  widget->setFocus();
  return QTest::qWaitFor([widget] { return widget->hasFocus() || widget->focusProxy() != nullptr; }, 5000);
}

struct TCounts {
  int sends = 0;
  int newLines = 0;
};

void CountSendKeys(WindowFixture& f, TCounts& counts) {
  f.form.actSend.OnExecute = [&counts](TAction&) { ++counts.sends; };
  f.form.actCR.OnExecute = [&counts](TAction&) { ++counts.newLines; };
}

}  // namespace

class ShortCutsTest : public QObject {
  Q_OBJECT

 private slots:
  // At start Ctrl+Enter sends and Enter adds a line; choosing "Enter sends"
  // swaps them, in a parameter edit and in the send box alike.
  void SendKeyChoiceSwapsEnterAndCtrlEnter() {
    WindowFixture f(false);
    TCounts counts;
    CountSendKeys(f, counts);
    auto* address = f.Widget<QLineEdit>("edtHTPURL");
    auto* send = f.Widget<QPlainTextEdit>("edtSend");
    QVERIFY(Focus(f, address));

    QTest::keyClick(address, Qt::Key_Return);
    QCOMPARE(counts.newLines, 1);
    QTest::keyClick(address, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(counts.sends, 1);

    f.Widget<QAction>("mniEnter")->trigger();
    QTest::keyClick(address, Qt::Key_Return);
    QCOMPARE(counts.sends, 2);
    QTest::keyClick(address, Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter too
    QCOMPARE(counts.sends, 3);
    QTest::keyClick(address, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(counts.newLines, 2);

    // In the send box Enter is the action too, not a line break of the box's own.
    QVERIFY(Focus(f, send));
    QTest::keyClicks(send, "AT");
    QTest::keyClick(send, Qt::Key_Return);
    QCOMPARE(counts.sends, 4);
    QCOMPARE(send->toPlainText(), QStringLiteral("AT"));

    f.Widget<QAction>("mniCtrlEnter")->trigger();
    QTest::keyClick(send, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(counts.sends, 5);
    QTest::keyClick(send, Qt::Key_Return);
    QCOMPARE(counts.newLines, 3);
    QCOMPARE(f.form.edtSend.Text(), std::string("AT"));
  }

  // With a button focused the keys still reach the actions.
  void ShortCutsActWhateverHasTheFocus() {
    WindowFixture f(true);
    TCounts counts;
    CountSendKeys(f, counts);
    auto* button = f.Widget<QPushButton>("btnVER");
    QVERIFY(Focus(f, button));
    int versionClicks = 0;
    f.form.btnVER.OnClick = [&versionClicks](TButton&) { ++versionClicks; };
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(counts.sends, 1);
    QCOMPARE(versionClicks, 0);
  }

  // Tab leaves the send box and the dialog pane for the next control, as in
  // every other box of the form; the box's text stays as it was.
  void TabLeavesTheMultiLineBoxes() {
    WindowFixture f(false);
    auto* send = f.Widget<QPlainTextEdit>("edtSend");
    QVERIFY(Focus(f, send));
    QTest::keyClick(send, Qt::Key_Tab);
    QVERIFY(!send->hasFocus());
    QCOMPARE(f.form.edtSend.Text(), std::string());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(send->hasFocus());
    QPlainTextEdit* dialog = f.window->DialogPanes()->edtDialog();
    QVERIFY(Focus(f, dialog));
    const QString lines = dialog->toPlainText();
    QTest::keyClick(dialog, Qt::Key_Tab);
    QVERIFY(!dialog->hasFocus());
    QCOMPARE(dialog->toPlainText(), lines);
  }

  // Tab goes through the window from the top: the port tool bar (where work
  // starts: choose the port, open it) comes before the parameters and the console.
  void TabOrderStartsAtThePortToolBar() {
    WindowFixture f(false);
    QVERIFY(f.Show());
    QStringList chain;
    for (QWidget* w = f.window->nextInFocusChain(); w != f.window.get(); w = w->nextInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !w->objectName().isEmpty()) chain << w->objectName();
    }
    QVERIFY(chain.indexOf("btnOpenClose") >= 0);
    QVERIFY(chain.indexOf("cbbOpenCom") < chain.indexOf("btnOpenClose"));
    QVERIFY(chain.indexOf("btnOpenClose") < chain.indexOf("rbHttpd"));
    QVERIFY(chain.indexOf("btnFwUpOpt") < chain.indexOf("btnAskAll"));
    QVERIFY(chain.indexOf("btnAskAll") < chain.indexOf("edtSend"));
  }

  void CtrlDeleteClearsTheFocusedBox() {
    WindowFixture f(false);
    ApplyWorkMode(f.form, "NET");
    auto* address = f.Widget<QLineEdit>("edtAddrA");
    QVERIFY(Focus(f, address));
    QTest::keyClicks(address, "10.0.0.7");
    QCOMPARE(f.form.edtAddrA.Text(), std::string("10.0.0.7"));
    QTest::keyClick(address, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(address->text(), QString());
    QCOMPARE(f.form.edtAddrA.Text(), std::string());
    QCOMPARE(f.form.edtAddrB.Text(), std::string());

    // The dialog pane: the log is cleared, not only the widget.
    auto* dialog = f.window->DialogPanes()->edtDialog();
    QVERIFY(!f.log.edtDialog().Lines().empty());
    QVERIFY(Focus(f, dialog));
    QTest::keyClick(dialog, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(f.log.edtDialog().Lines().empty());
    QTRY_COMPARE(dialog->toPlainText(), QString());

    // With the focus on a button nothing is cleared.
    f.form.edtSend.SetText("AT+CSQ?");
    QVERIFY(Focus(f, f.Widget<QPushButton>("btnSend")));
    QTest::keyClick(f.Widget<QPushButton>("btnSend"), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.form.edtSend.Text(), std::string("AT+CSQ?"));
  }

  void CtrlACVWorkOnTheFocusedBox() {
    WindowFixture f(false);
    auto* url = f.Widget<QLineEdit>("edtHTPURL");
    auto* header = f.Widget<QLineEdit>("edtHTPHD");
    f.form.edtHTPURL.SetText("/upload");
    QVERIFY(Focus(f, url));
    QTest::keyClick(url, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(url->selectedText(), QStringLiteral("/upload"));
    QTest::keyClick(url, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/upload"));
    QVERIFY(Focus(f, header));
    QTest::keyClick(header, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.form.edtHTPHD.Text(), std::string("/upload"));

    // Into the send box, whose model text keeps CR LF line breaks.
    QApplication::clipboard()->setText(QStringLiteral("AT+H\nAT+Z"));
    auto* send = f.Widget<QPlainTextEdit>("edtSend");
    QVERIFY(Focus(f, send));
    QTest::keyClick(send, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.form.edtSend.Text(), std::string("AT+H\r\nAT+Z"));
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::ShortCutsTest)
#include "shortcuts_test.moc"
