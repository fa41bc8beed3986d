// The dialog panes as views of the dialog-log model.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <string>

#include "gui/ClsPopupMenu.h"
#include "gui/DialogPaneEdit.h"
#include "gui/DialogPanesView.h"
#include "gui/GbkQString.h"
#include "lang/LangTable.h"
#include "support/Gbk.h"
#include "app/DialogLog.h"
#include "form/MainForm.h"
#include "form/WindowTexts.h"
#include "gui/Binders.h"

namespace dtu {
namespace {

const QColor Green(0, 128, 0), Blue(0, 0, 255), Red(255, 0, 0);

QStringList PaneLines(const QPlainTextEdit* pane) {
  QStringList lines;
  for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  if (lines == QStringList{QString()}) lines.clear();  // an empty document has one empty block
  return lines;
}

// The colour of every character of a line; invalid when the line mixes colours.
QColor LineColour(const QPlainTextEdit* pane, int line) {
  const QTextBlock block = pane->document()->findBlockByNumber(line);
  QColor colour;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QColor c = it.fragment().charFormat().foreground().color();
    if (colour.isValid() && c != colour) return QColor();
    colour = c;
  }
  return colour;
}

// What the menu key (or a right click) on the pane sends.
void RequestContextMenu(QPlainTextEdit* pane) {
  const QPoint pos(5, 5);
  QContextMenuEvent request(QContextMenuEvent::Keyboard, pos, pane->viewport()->mapToGlobal(pos));
  QApplication::sendEvent(pane->viewport(), &request);
}

// Lets the event loop run until the panes have inserted every queued line.
void Settle(const TDialogPanesView& view) {
  QVERIFY(QTest::qWaitFor([&] { return !view.edtDialog()->HasPending() && !view.edtDialogHex()->HasPending(); },
                          5000));
}

}  // namespace

class DialogPanesTest : public QObject {
  Q_OBJECT

 private slots:
  void LinesKeepTheirColourAfterMoreAppendsAndCaretMoves() {
    TDialogLog log;
    TDialogPanesView view(log);
    TDialogPaneEdit* pane = view.edtDialog();
    const QColor windowText = pane->palette().color(QPalette::Text);

    log.LogError("+ERR:5");
    log.LogInfo("info");
    Settle(view);
    QCOMPARE(LineColour(pane, 0), Red);
    QCOMPARE(LineColour(pane, 1), windowText);

    // The user puts the caret into the red line, selects part of it and types.
    QTextCursor caret = pane->textCursor();
    caret.setPosition(pane->document()->findBlockByNumber(0).position() + 2);
    pane->setTextCursor(caret);
    QTest::keyClicks(pane, "xy");
    caret = pane->textCursor();
    caret.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    pane->setTextCursor(caret);

    log.LogSent("AT+VER?");
    log.LogReceived("+VER:1.0");
    log.AppendDialogLine("plain");  // the colour set last
    Settle(view);
    log.LogInfo("more");
    Settle(view);

    QCOMPARE(PaneLines(pane), (QStringList{"+ExyRR:5", "info", "AT+VER?", "+VER:1.0", "plain", "more"}));
    QCOMPARE(LineColour(pane, 0), Red);
    QCOMPARE(LineColour(pane, 1), windowText);
    QCOMPARE(LineColour(pane, 2), Blue);
    QCOMPARE(LineColour(pane, 3), Green);
    QCOMPARE(LineColour(pane, 4), Green);
    QCOMPARE(LineColour(pane, 5), windowText);
    // The user's selection in the first line is untouched.
    QCOMPARE(pane->textCursor().selectedText(), QStringLiteral("+Exy"));
  }

  void LineBreaksInATextStartLinesAsTheModelCountsThem() {
    TDialogLog log;
    TDialogPanesView view(log);
    log.LogInfo("");                       // an empty first line is a line
    log.LogReceived("\r\nOK\r\n");         // CR LF: empty line, OK, empty line
    log.LogSent("a\rb\nc");                // lone CR and lone LF
    log.LogInfo(Gbk("串口已打开"));
    Settle(view);
    const QStringList expected{"", "", "OK", "", "a", "b", "c", QString::fromUtf8("串口已打开")};
    QCOMPARE(PaneLines(view.edtDialog()), expected);
    QCOMPARE(static_cast<std::size_t>(view.edtDialog()->blockCount()), log.edtDialog().LineCount());
    QCOMPARE(LineColour(view.edtDialog(), 2), Green);
    QCOMPARE(LineColour(view.edtDialog(), 5), Blue);
  }

  void ShowsTheLinesTheLogHeldBefore() {
    TDialogLog log;
    log.LogError("early");
    TDialogPanesView view(log);
    log.LogSent("late");
    Settle(view);
    QCOMPARE(PaneLines(view.edtDialog()), (QStringList{"early", "late"}));
    QCOMPARE(LineColour(view.edtDialog(), 0), Red);
  }

  void ClearsWithTheLogAndStartsAfreshAfterwards() {
    TDialogLog log;
    TDialogPanesView view(log);
    log.LogSent("one");
    Settle(view);
    log.LogSent("two");  // still queued when the log clears
    log.Clear(TDialogPaneId::Dialog);
    Settle(view);
    QCOMPARE(PaneLines(view.edtDialog()), QStringList());
    log.LogError("three");
    Settle(view);
    QCOMPARE(PaneLines(view.edtDialog()), QStringList{"three"});
    QCOMPARE(LineColour(view.edtDialog(), 0), Red);
    QVERIFY(!view.edtDialog()->document()->isUndoRedoEnabled());
  }

  void TheLineLimitClearsThePane() {
    TDialogLog log;
    TDialogPanesView view(log);
    // One text of 65533 line breaks fills the pane to one line below the limit.
    log.LogInfo(std::string(TDialogLog::LineLimit - 2, '\n'));
    Settle(view);
    QCOMPARE(view.edtDialog()->blockCount(), static_cast<int>(TDialogLog::LineLimit - 1));
    log.LogReceived("limit");
    Settle(view);
    QCOMPARE(PaneLines(view.edtDialog()), QStringList());
    log.LogReceived("next");
    Settle(view);
    QCOMPARE(PaneLines(view.edtDialog()), QStringList{"next"});
  }

  void HexPaneFollowsTheMirrorSwitch() {
    TDialogLog log;
    TDialogPanesView view(log);
    view.show();
    QVERIFY(view.edtDialog()->isVisible());
    QVERIFY(!view.edtDialogHex()->isVisible());

    view.SetHexMirrorOn(true);
    QVERIFY(log.HexMirrorOn());
    QVERIFY(view.edtDialogHex()->isVisible());
    log.LogSent("AT");
    Settle(view);
    QCOMPARE(PaneLines(view.edtDialogHex()), QStringList{"41 54 "});
    QCOMPARE(LineColour(view.edtDialogHex(), 0), Blue);

    view.SetHexMirrorOn(false);
    QVERIFY(!log.HexMirrorOn());
    QVERIFY(!view.edtDialogHex()->isVisible());
    log.LogSent("x");
    Settle(view);
    QCOMPARE(PaneLines(view.edtDialogHex()), QStringList{"41 54 "});
    QCOMPARE(PaneLines(view.edtDialog()), (QStringList{"AT", "x"}));
  }

  void ScrollsToTheLastLine() {
    TDialogLog log;
    TDialogPanesView view(log);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 300; ++i) log.LogReceived("line " + std::to_string(i));
    Settle(view);
    QScrollBar* bar = view.edtDialog()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    bar->setValue(0);  // the user scrolls up; the next line brings the end back
    log.LogReceived("last");
    Settle(view);
    QCOMPARE(bar->value(), bar->maximum());
  }

  void StaysAtTheLastLineWhenResizedOrShownLater() {
    TDialogLog log;
    TDialogPanesView view(log);
    view.SetHexMirrorOn(true);
    for (int i = 0; i < 300; ++i) log.LogReceived("line " + std::to_string(i));
    Settle(view);  // lines came while nothing was shown
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (TDialogPaneEdit* pane : {view.edtDialog(), view.edtDialogHex()}) {
      QScrollBar* bar = pane->verticalScrollBar();
      QVERIFY(bar->maximum() > 0);
      QCOMPARE(bar->value(), bar->maximum());
    }
    for (const QSize size : {QSize(400, 600), QSize(200, 150), QSize(600, 200)}) {
      view.resize(size);
      QCoreApplication::processEvents();
      QScrollBar* bar = view.edtDialog()->verticalScrollBar();
      QCOMPARE(bar->value(), bar->maximum());
    }
  }

  // The log's fixed-pitch font shows Chinese through the system's fall-back
  // fonts, not as empty boxes.
  void LogFontShowsChinese() {
    QTextLayout layout(QString::fromUtf8("串口已打开 OK"), LogFont(QApplication::font()));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 glyph : run.glyphIndexes()) {
        QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName()));
        ++glyphs;
      }
    }
    QCOMPARE(glyphs, 8);
    QVERIFY(QFontInfo(LogFont(QApplication::font())).fixedPitch());
  }

  void PopupMenuActsOnThePaneItWasOpenedOn() {
    TLangList table;
    table.AddText("lang_pmCls0", Gbk("复制"), "Copy");
    table.AddText("lang_pmCls1", Gbk("粘贴"), "Paste");
    table.AddText("lang_pmCls2", Gbk("全选"), "Select All");
    table.AddText("lang_pmCls4", Gbk("清屏"), "Clear");
    table.IsChinese = true;
    LangTable = &table;

    TDialogLog log;
    TDialogLog formLog;  // the language's start lines go elsewhere
    TFrm_Main form(formLog);
    TDialogPanesView view(log);
    TClsPopupMenu pmCls(form.pmCls, [&form](const TClsMenuTarget& target) { pmClsPopup(form, target); });
    TFormBinding binding(form.Controls(), &pmCls);
    view.AttachClsMenu(pmCls);
    // The captions are the model's, in the current language.
    ApplyLanguage(form);
    QCOMPARE(pmCls.CopyItem()->text(), QString::fromUtf8("复制"));
    QCOMPARE(pmCls.PasteItem()->text(), QString::fromUtf8("粘贴"));
    QCOMPARE(pmCls.SelectAllItem()->text(), QString::fromUtf8("全选"));
    QCOMPARE(pmCls.ClearItem()->text(), QString::fromUtf8("清屏"));
    table.IsChinese = false;
    ApplyLanguage(form);
    QCOMPARE(pmCls.ClearItem()->text(), QStringLiteral("Clear"));
    LangTable = nullptr;

    view.SetHexMirrorOn(true);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    log.LogSent("AT");
    log.LogReceived("OK");
    Settle(view);

    // A right click (here from the keyboard's menu key) on edtDialog opens pmCls for it.
    TDialogPaneEdit* pane = view.edtDialog();
    RequestContextMenu(pane);
    QVERIFY(pmCls.isVisible());
    QCOMPARE(pmCls.PopupBox(), pane);
    QVERIFY(!pmCls.CopyItem()->isEnabled());  // nothing selected yet

    pmCls.SelectAllItem()->trigger();
    QCOMPARE(pane->textCursor().selectedText(), QStringLiteral("AT") + QChar(QChar::ParagraphSeparator) + "OK");
    pmCls.hide();
    RequestContextMenu(pane);
    QVERIFY(pmCls.CopyItem()->isEnabled());
    pmCls.CopyItem()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AT\nOK"));
    pmCls.hide();

    pmCls.ClearItem()->trigger();
    QVERIFY(log.edtDialog().Lines().empty());
    QCOMPARE(PaneLines(pane), QStringList());
    // The other pane keeps its lines.
    QCOMPARE(log.edtDialogHex().Lines().size(), std::size_t{2});
    QCOMPARE(PaneLines(view.edtDialogHex()), (QStringList{"41 54 ", "4F 4B "}));

    // Paste goes into the pane the menu was opened on.
    QApplication::clipboard()->setText(QStringLiteral("typed"));
    RequestContextMenu(view.edtDialogHex());
    QCOMPARE(pmCls.PopupBox(), view.edtDialogHex());
    QVERIFY(pmCls.PasteItem()->isEnabled());
    QTextCursor end = view.edtDialogHex()->textCursor();
    end.movePosition(QTextCursor::End);
    view.edtDialogHex()->setTextCursor(end);
    pmCls.PasteItem()->trigger();
    pmCls.hide();
    QCOMPARE(PaneLines(view.edtDialogHex()), (QStringList{"41 54 ", "4F 4B typed"}));
    pmCls.ClearItem()->trigger();
    QVERIFY(log.edtDialogHex().Lines().empty());
    QCOMPARE(PaneLines(view.edtDialogHex()), QStringList());

    // The same clearing without the menu (what Ctrl+Delete on a focused box needs);
    // a box the menu was never attached to clears itself.
    log.LogInfo("again");
    Settle(view);
    pmCls.ClearBox(pane);
    QVERIFY(log.edtDialog().Lines().empty());
    QCOMPARE(PaneLines(pane), QStringList());
    QPlainTextEdit other;
    other.setPlainText(QStringLiteral("text"));
    pmCls.ClearBox(&other);
    QCOMPARE(other.toPlainText(), QString());
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::DialogPanesTest)
#include "dialog_panes_test.moc"
