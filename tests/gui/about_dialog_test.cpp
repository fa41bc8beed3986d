// The About dialog as a view of its model, its picture switching the hex pane
// of the dialog panes, and the pictures the program carries as resources.
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <string>

#include "gui/AboutDialog.h"
#include "gui/AppIcon.h"
#include "gui/DialogPanesView.h"
#include "gui/GbkQString.h"
#include "lang/Catalogue.h"
#include "lang/LangTable.h"
#include "support/Version.h"
#include "app/DialogLog.h"

namespace dtu {
namespace {

// Looks up the named QLabel child and returns its text; if it is missing, returns a placeholder
// naming it (for example "<no label lbl_version>"), so a failed QCOMPARE shows which label is
// absent instead of dereferencing null.
QString LabelText(const QWidget& dialog, const char* name) {
  const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
}

// QVERIFY inside this void helper only returns from the helper, so the calling test goes on even
// when the picture is missing.
void ClickPicture(const QWidget& dialog, int times) {
  auto* picture = dialog.findChild<QLabel*>(QStringLiteral("img_About"));
  QVERIFY(picture);
  for (int i = 0; i < times; ++i) QTest::mouseClick(picture, Qt::LeftButton);
}

}  // namespace

// Runs the About dialog through its model-driven view against a language table set up fresh for
// each test slot.
class AboutDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test: a fresh table with the built-in texts, Chinese selected, is installed
  // as the global LangTable, so each test starts from the Chinese texts.
  void init() {
    table_ = TLangList();
    AddBuiltinTexts(table_);
    table_.IsChinese = true;
    LangTable = &table_;
  }
  // Clears the global pointer after each test so no later code reads through it to this test's
  // table.
  void cleanup() { LangTable = nullptr; }

  void ShowsTheTextsAtTheFixedSizeInTheMiddleOfTheScreen() {
    TDialogLog log;  // outlives the window and its panes
    QWidget window;
    // The panes view is parented to the window, which owns and deletes it; the log is declared
    // first so it is destroyed after them.
    new TDialogPanesView(log, &window);
    TAboutDialog* about = ShowAbout(&window);
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->size(), QSize(473, 215));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QCOMPARE(about->windowModality(), Qt::ApplicationModal);
    const QPoint screenCentre = about->screen()->availableGeometry().center();
    // The frame's centre may sit up to 40 pixels away from the screen centre, counting horizontal
    // and vertical offsets together.
    QVERIFY2((about->frameGeometry().center() - screenCentre).manhattanLength() <= 40, "centred on the screen");

    QCOMPARE(about->windowTitle(), QString::fromUtf8("关于"));
    QCOMPARE(LabelText(*about, "lbl_SoftName"), QString::fromUtf8("名称：Talvik-TALVIK-QX500"));
    QCOMPARE(LabelText(*about, "lbl_About_version"), QString::fromUtf8("版本："));
    QCOMPARE(LabelText(*about, "lbl_version"), QString::fromStdString(" V" + FileVersionText()));
    QCOMPARE(LabelText(*about, "lbl_About_Contact"), QString::fromUtf8("联系我们："));
    auto* ok = about->findChild<QPushButton*>(QStringLiteral("btn_About_Yes"));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QString::fromUtf8("确 认"));

    auto* picture = about->findChild<QLabel*>(QStringLiteral("img_About"));
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());

    auto* website = about->findChild<QLabel*>(QStringLiteral("lbl_About_Website"));
    QVERIFY(website);
    QCOMPARE(website->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(website->font().underline());
    QCOMPARE(website->cursor().shape(), Qt::PointingHandCursor);

    // Every label fits inside the window.
    for (const QLabel* label : about->findChildren<QLabel*>()) {
      // Each label's rectangle, mapped into dialog coordinates, must lie inside the dialog; the
      // label's object name is the failure message.
      QVERIFY2(about->rect().contains(QRect(label->mapTo(about, QPoint(0, 0)), label->size())),
               qPrintable(label->objectName()));
    }

    // The OK button both hides the dialog and sets the Accepted result.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!about->isVisible());
    QCOMPARE(about->result(), int(QDialog::Accepted));
  }

  void FiveClicksShowTheHexPaneAndASixthHidesIt() {
    TDialogLog log;  // outlives the window and its panes
    QWidget window;
    auto* panes = new TDialogPanesView(log, &window);
    window.resize(500, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!panes->edtDialogHex()->isVisible());

    TAboutDialog* about = ShowAbout(&window);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // Four clicks keep the pane hidden; the fifth turns the log's hex mirror on and shows it; the
    // sixth turns both off.
    ClickPicture(*about, 4);
    QVERIFY(!panes->edtDialogHex()->isVisible());
    ClickPicture(*about, 1);
    QVERIFY(log.HexMirrorOn());
    QVERIFY(panes->edtDialogHex()->isVisible());
    ClickPicture(*about, 1);
    QVERIFY(!log.HexMirrorOn());
    QVERIFY(!panes->edtDialogHex()->isVisible());

    // Asking again while it shows brings the same window forward, count kept.
    QCOMPARE(ShowAbout(&window), about);
    // Re-asking while shown does not reset the click count: 4 + 1 + 1 = 6.
    QCOMPARE(about->Model().AboutClickCount(), 6);

    // Reopened: the count starts again, and three clicks twice never reach five.
    about->close();
    // After a close, the same dialog object is reused, but its count restarts at zero.
    QCOMPARE(ShowAbout(&window), about);
    QCOMPARE(about->Model().AboutClickCount(), 0);
    ClickPicture(*about, 3);
    about->close();
    ShowAbout(&window);
    // Three clicks per opening, with a reset between them, total six but never reach five in one
    // count, so the pane stays hidden.
    ClickPicture(*about, 3);
    QVERIFY(!panes->edtDialogHex()->isVisible());
    about->close();
  }

  void ReopeningShowsTheTextsOfTheNewLanguage() {
    QWidget window;
    TAboutDialog* about = ShowAbout(&window);
    QCOMPARE(about->windowTitle(), QString::fromUtf8("关于"));
    about->close();
    // LangTable points at table_, so this switch takes effect on the next show, and the dialog
    // reads its texts again.
    table_.IsChinese = false;
    ShowAbout(&window);
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(LabelText(*about, "lbl_SoftName"), QStringLiteral("Name: Talvik-TALVIK-QX500"));
    QCOMPARE(about->findChild<QPushButton*>(QStringLiteral("btn_About_Yes"))->text(), QStringLiteral("OK"));
    about->close();
  }

  void WithoutAParentTheWindowGoesWhenClosed() {
    QPointer<TAboutDialog> about = ShowAbout(nullptr);
    QVERIFY(about);
    QCOMPARE(ShowAbout(nullptr), about.data());
    ClickPicture(*about, 5);  // no panes: the mirror stays untouched, nothing breaks
    about->close();
    // QTRY_VERIFY keeps processing events until the pointer clears, so a deletion deferred to the
    // event loop still passes.
    QTRY_VERIFY(about.isNull());
  }

  void EveryPictureIsAResourceOfTheRightSize() {
    for (const char* name : {"NET_CN", "NET_EN", "HTTP_CN", "HTTP_EN", "SMS_CN", "SMS_EN"}) {
      // A picture name maps to a lower-case resource file, e.g. "SMS_EN" becomes
      // ":/banners/sms_en.png".
      const QString path = QStringLiteral(":/banners/%1.png").arg(QString::fromLatin1(name).toLower());
      const QImage banner(path);
      QVERIFY2(!banner.isNull(), qPrintable(path));
      QCOMPARE(banner.width(), 534);
      QVERIFY2(banner.height() >= 89 && banner.height() <= 94, qPrintable(path));
    }
    const QImage about(TAboutDialog::PicturePath(Tfrm_About::kPictureName));
    QVERIFY(!about.isNull());
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
      const QImage icon(QStringLiteral(":/icons/dtuconf_%1.png").arg(size));
      QCOMPARE(icon.size(), QSize(size, size));
    }
    const QIcon icon = ApplicationIcon();
    // The cast matches the qsizetype that availableSizes().size() returns, as QCOMPARE needs both
    // sides to have the same type.
    QCOMPARE(icon.availableSizes().size(), static_cast<qsizetype>(std::size(kWindowIconSizes)));
    for (int size : kWindowIconSizes) QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
  }

 private:
  // The table that LangTable points at for the duration of each test.
  TLangList table_;
};

}  // namespace dtu

QTEST_MAIN(dtu::AboutDialogTest)
#include "about_dialog_test.moc"
