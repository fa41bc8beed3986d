// The window from the keyboard and for screen readers: the menus open with
// Alt and their letter, Quit has Ctrl+Q, every edit and arrow button is named
// after its label, and a label that shows nothing is no Tab stop.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "WindowFixture.h"
#include "gui/GbkQString.h"
#include "support/Gbk.h"

namespace dtu {
namespace {

using test::WindowFixture;

bool ShowActive(WindowFixture& f) {
  if (!f.Show()) return false;
  f.window->activateWindow();
  return QTest::qWaitForWindowActive(f.window.get());
}

QString AccessibleName(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

}  // namespace

class KeyboardAndNamesTest : public QObject {
  Q_OBJECT

 private slots:
  // The model keeps the catalogue's caption; the menu shows the letter.
  void MenusShowTheirLetters() {
    for (bool chinese : {false, true}) {
      WindowFixture f(chinese);
      QCOMPARE(f.form.mni_File.Caption(), LangText("lang_Menu_File"));
      const QString file = f.Widget<QMenu>("mni_File")->title();
      QCOMPARE(file, chinese ? QStringLiteral("文件(&F)") : QStringLiteral("&File"));
      const QString quit = f.Widget<QAction>("mni_Exit")->text();
      QCOMPARE(quit, chinese ? QStringLiteral("退出(&Q)") : QStringLiteral("&Quit"));
      QCOMPARE(f.Widget<QAction>("N1")->text(), QStringLiteral("帮助(&H)"));  // the same text in both
      QCOMPARE(f.Widget<QAction>("mni_Exit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }
  }

  void AltFOpensTheFileMenuAndTypesNothing() {
    WindowFixture f(false);
    QVERIFY(ShowActive(f));
    auto* pane = f.Widget<QPlainTextEdit>("edtDialog");
    pane->setFocus();
    const QString before = pane->toPlainText();
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::AltModifier);
    QMenu* file = f.Widget<QMenu>("mni_File");
    QTRY_VERIFY(file->isVisible());
    QCOMPARE(pane->toPlainText(), before);
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
  }

  void CtrlQQuits() {
    WindowFixture f(false);
    QVERIFY(ShowActive(f));
    f.Widget<QLineEdit>("edtHTPURL")->setFocus();
    QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!f.window->isVisible());
  }

  // Every edit and both arrow buttons carry a name, their label's text, in
  // either language.
  void EditsAndArrowButtonsAreNamedAfterTheirLabels() {
    for (bool chinese : {false, true}) {
      WindowFixture f(chinese);
      for (QLineEdit* edit : f.window->findChildren<QLineEdit*>()) {
        if (f.window->Binding().Find(edit->objectName().toStdString()) == nullptr) continue;  // a list's own edit
        QVERIFY2(!AccessibleName(edit).isEmpty(), qPrintable(edit->objectName()));
      }
      // Each edit with the control whose caption labels it (a labelled edit's own).
      const std::pair<const char*, const char*> labelled[] = {
          {"edtAddrA", "lblIpAndPortA"}, {"edtPortA", "lblIpAndPortA"}, {"edtSockDTo", "lblSockDTo"},
          {"edtHeartTm", "lblHeartTm"},  {"edtCloudPa", "lblRegDt"},    {"edtHTPURL", "lblHTPURL"},
          {"lbledtApn", "lbledtApn"}, {"RzEdit1", "lblReTelNum"}};
      for (const auto& [edit, label] : labelled) {
        const QString text = ToQString(f.window->Binding().Find(label)->Control().Caption());
        QVERIFY2(!text.isEmpty(), label);
        QCOMPARE(AccessibleName(f.Widget<QWidget>(edit)), text);
      }
      QCOMPARE(AccessibleName(f.Widget<QToolButton>("btnFwUpOpt")), ToQString(LangText("lang_btnFwUp")));
      QCOMPARE(AccessibleName(f.Widget<QToolButton>("btnSetSendKey")), ToQString(LangText("lang_btnSend")));
    }
  }

  void EmptyLabelIsNoTabStop() {
    WindowFixture f(false);
    QVERIFY(ShowActive(f));
    auto* label = f.Widget<QLabel>("Label1");
    QVERIFY(label->text().isEmpty());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    // Tabbing once round the whole window never stops on it.
    QWidget* start = f.Widget<QWidget>("edtHTPURL");
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());
    for (int presses = 0; presses < 400; ++presses) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY(QApplication::focusWidget() != label);
      if (QApplication::focusWidget() == start) break;
    }
    // With a link to show it is one again.
    f.form.Label1.SetCaption("<a href=\"https://example.invalid/\">support</a>");
    QCOMPARE(label->focusPolicy(), Qt::StrongFocus);
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::KeyboardAndNamesTest)
#include "keyboard_names_test.moc"
