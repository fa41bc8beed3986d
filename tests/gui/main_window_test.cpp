// The main window as a whole: it builds, fits a 1366x768 screen with no cut
// captions in either language, the language switch rewrites the captions,
// and the banner follows the work mode.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "WindowFixture.h"
#include "gui/FitPictureLabel.h"
#include "gui/GbkQString.h"
#include "support/Version.h"
#include "form/StoreOps.h"

namespace dtu {
namespace {

using test::WindowFixture;

// The client area a 1366x768 screen leaves for the window: a task bar and
// the window frame taken off.
constexpr QSize kSmallScreenClient(1350, 690);

// The widgets of `window` that show text cut off at their right edge.
QStringList ClippedCaptions(const QWidget* window) {
  QStringList clipped;
  const auto report = [&clipped](const QWidget* w, const QString& text) {
    clipped << QStringLiteral("%1 \"%2\" (%3 px)").arg(w->objectName(), text).arg(w->width());
  };
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
    const QString text = label->buddy() != nullptr ? QString(label->text()).replace(QLatin1String("&&"), "&")
                                                   : label->text();
    if (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width()) report(label, text);
  }
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    if (button->width() < button->sizeHint().width()) report(button, button->text());
  }
  for (const QGroupBox* group : window->findChildren<QGroupBox*>()) {
    if (!group->isVisible() || group->title().isEmpty()) continue;
    if (group->fontMetrics().horizontalAdvance(group->title()) + 16 > group->width()) report(group, group->title());
  }
  for (const QComboBox* combo : window->findChildren<QComboBox*>()) {
    if (!combo->isVisible() || combo->currentText().isEmpty()) continue;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    if (combo->fontMetrics().horizontalAdvance(combo->currentText()) > room) report(combo, combo->currentText());
  }
  return clipped;
}

// The window in each work mode with everything it can show on.
void ShowEverything(WindowFixture& f) {
  f.form.rzchckbxMore.SetChecked(true);
  f.form.mniSms.Click();
  f.form.rzpbWhile.SetVisible(true);
  f.form.edtDialogHex.SetVisible(true);
}

const std::function<void(WindowFixture&)> kModes[] = {
    [](WindowFixture&) {},
    [](WindowFixture& f) {
      ApplyWorkMode(f.form, "NET");
      f.form.cbbRegTp.UserSelect(3);  // the cloud code box too
      f.form.cbbRegSnd.SetItemIndex(1);
    },
    [](WindowFixture& f) {
      ApplyWorkMode(f.form, "NET");
      f.form.cbbRegTp.UserSelect(4);  // the hex box
    },
    [](WindowFixture& f) { ApplyWorkMode(f.form, "UDC"); },
    [](WindowFixture& f) { ApplyWorkMode(f.form, "SMS"); },
};

QImage Banner(WindowFixture& f) { return f.Widget<TFitPictureLabel>("imgWkMod")->Picture().toImage(); }
QImage Resource(const char* name) { return QPixmap(QStringLiteral(":/banners/%1.png").arg(name)).toImage(); }

void ChooseLanguage(WindowFixture& f, bool chinese) {
  // The language menu is hidden; its items still work as the model says.
  f.Widget<QAction>(chinese ? "mni_Cn" : "mni_En")->trigger();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void WindowBuilds() {
    WindowFixture f(true);
    QVERIFY(f.Show());
    QCOMPARE(f.window->objectName(), QStringLiteral("Frm_Main"));
    QVERIFY(f.window->windowTitle().startsWith(QStringLiteral("Talvik-TALVIK-QX500 V")));
    QVERIFY(f.window->windowTitle().endsWith(QString::fromStdString(" V" + FileVersionText())));
    for (const char* region : {"rzgrpbxWkmod", "rzgrpbxPara", "advscrlbxPara", "rzpgcntrlPara", "rzgrpbxBase",
                               "advscrlbxBase", "rzgrpbxDo", "edtDialog", "edtSend", "btnOpenClose"}) {
      QVERIFY2(f.Widget<QWidget>(region)->isVisible(), region);
    }
    // Every start ends in HTTPD mode, its page shown without tabs.
    QVERIFY(f.Widget<QRadioButton>("rbHttpd")->isChecked());
    QCOMPARE(f.Widget<QWidget>("rztbshtHttpd")->isVisible(), true);
    QCOMPARE(f.Widget<QWidget>("rztbshtNetTran")->isVisible(), false);
    // The port box takes typed device paths.
    QVERIFY(f.Widget<QComboBox>("cbbOpenCom")->isEditable());
    // The start lines are in the dialog pane.
    QTRY_VERIFY(f.Widget<QPlainTextEdit>("edtDialog")->toPlainText().contains(QStringLiteral("一般操作流程")));
  }

  // In both languages and every mode, with every optional part shown, the
  // window fits a 1366x768 screen and no caption is cut.
  void FitsSmallScreenWithoutCutCaptions_data() {
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<int>("mode");
    const char* modes[] = {"HTTPD", "NET cloud", "NET user data", "UDC", "SMS"};
    for (bool chinese : {true, false}) {
      for (int mode = 0; mode < 5; ++mode) {
        QTest::addRow("%s %s", chinese ? "cn" : "en", modes[mode]) << chinese << mode;
      }
    }
  }
  void FitsSmallScreenWithoutCutCaptions() {
    QFETCH(bool, chinese);
    QFETCH(int, mode);
    WindowFixture f(chinese);
    QVERIFY(f.Show());
    kModes[mode](f);
    ShowEverything(f);
    // The minimum height follows the width (the command buttons take fewer
    // rows in a wider window): it is measured at the screen's width.
    for (int settle = 0; settle < 2; ++settle) {
      f.window->resize(kSmallScreenClient);
      QTest::qWait(50);  // the layouts settle
    }
    const QSize minimum = f.window->minimumSizeHint();
    QVERIFY2(minimum.width() <= kSmallScreenClient.width() && minimum.height() <= kSmallScreenClient.height(),
             qPrintable(QStringLiteral("minimum %1x%2").arg(minimum.width()).arg(minimum.height())));
    const QStringList clipped = ClippedCaptions(f.window.get());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
  }

  // The window opens centred on its screen and no larger than it.
  void OpensCentred() {
    WindowFixture f(false);
    f.window->PlaceCentred();
    const QRect screen = f.window->screen()->availableGeometry();
    const QRect placed = f.window->geometry();
    QVERIFY(screen.contains(placed));
    QVERIFY(std::abs(placed.center().x() - screen.center().x()) <= 1);
    QVERIFY(std::abs(placed.center().y() - screen.center().y()) <= 1);
  }

  void LanguageSwitchRewritesCaptions() {
    struct TCaption {
      const char* widget;
      QString chinese, english;
    };
    const TCaption captions[] = {
        {"btnAskAll", "获取当前参数", "Query all parameters"},
        {"btnCLEAR", "恢复出厂设置", "Reset to factory settings"},
        {"btnOpenClose", "打开串口", "Open PC Serial"},
        {"btnFwUp", "固件升级", "Fw Upgrade"},
        {"lblOpenCom", "[PC串口参数] : 串口号", "[PC Serial Parameters] : ComName"},
        {"rbHttpd", " HTTPD模式", "HTTPD Client Mode"},
        {"rzgrpbxWkmod", " 选择工作模式", " Choose Work Mode"},
        {"rzgrpbxPara", " HTTPD模式相关参数", "HTTPD Client Mode parameters"},
        {"rzchckbxSktA", "连接服务器A", "Enable Socket A"},
        {"lblIpAndPortB", "地址和端口", "IP&Port"},
        {"lblHTPHD", "HTTP请求头信息", "HTTP request Header"},
        {"rzchckbxMore", "高级", "More Function"},
        {"lbllbledtCmdPw", "命令密码", "Command Password"},
        {"btnSend", "发送", "Send"},
        {"btnSendTpye", "通过串口发送", "Send via Serial Port"},
        {"lblReTelNum", "目标电话号码", "Destination phone number"},
    };
    const auto text = [](QWidget* w) {
      if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title().replace(QLatin1String("&&"), "&");
      if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().replace(QLatin1String("&&"), "&");
      auto* label = qobject_cast<QLabel*>(w);
      QString shown = label->text();
      return label->buddy() != nullptr ? shown.replace(QLatin1String("&&"), "&") : shown;
    };

    WindowFixture f(true);
    QVERIFY(f.Show());
    for (bool chinese : {false, true, false}) {
      f.form.mniSms.Click();  // the switch puts the console back on the serial line
      ChooseLanguage(f, chinese);
      for (const TCaption& c : captions) {
        QCOMPARE(text(f.Widget<QWidget>(c.widget)), chinese ? c.chinese : c.english);
      }
      // A widget the forms label with a caption is named after it, for
      // screen readers, in the current language.
      const QString address = chinese ? QStringLiteral("地址和端口") : QStringLiteral("IP&Port");
      QCOMPARE(f.Widget<QWidget>("edtAddrA")->accessibleName(), address);
      QCOMPARE(f.Widget<QWidget>("edtPortA")->accessibleName(), address);
      QCOMPARE(f.Widget<QWidget>("btnFwUpOpt")->accessibleName(),
               chinese ? QStringLiteral("固件升级") : QStringLiteral("Fw Upgrade"));
      // Menus show their keyboard letter in either language.
      QCOMPARE(f.Widget<QMenu>("mni_File")->title(), chinese ? QStringLiteral("文件(&F)") : QStringLiteral("&File"));
      QCOMPARE(f.Widget<QAction>("mni_Exit")->text(), chinese ? QStringLiteral("退出(&Q)") : QStringLiteral("&Quit"));
      QCOMPARE(f.Widget<QAction>("mniCtrlEnter")->text(),
               chinese ? QStringLiteral("按Ctrl+Enter键发送") : QStringLiteral("Ctrl+Enter to send"));
      QCOMPARE(f.Widget<QAction>("mniClear")->text(), chinese ? QStringLiteral("清屏") : QStringLiteral("Clear"));
      QCOMPARE(f.Widget<QAction>("mniOverRestart")->text(),
               chinese ? QStringLiteral("升级后重启") : QStringLiteral("Restar after upgrade"));
      auto* linkType = f.Widget<QComboBox>("cbbASL");
      QCOMPARE(linkType->itemText(1), chinese ? QStringLiteral("长连接") : QStringLiteral("Long Connection"));
      QCOMPARE(linkType->currentIndex(), 1);
      QVERIFY(f.Widget<QWidget>("rztlbrSendTpye")->isHidden());
      QVERIFY(f.window->windowTitle().endsWith(QString::fromStdString(" V" + FileVersionText())));
      QCOMPARE(Banner(f), Resource(chinese ? "http_cn" : "http_en"));
      // The start lines again, in the new language.
      QTRY_VERIFY(f.Widget<QPlainTextEdit>("edtDialog")->toPlainText().endsWith(ToQString(LangText("info_Start5"))));
      QCOMPARE(ToQString(LangText("info_Start0")),
               chinese ? QStringLiteral("一般操作流程：") : QStringLiteral("General operation process:"));
    }
  }

  void BannerFollowsMode() {
    WindowFixture f(true);
    QVERIFY(f.Show());
    QCOMPARE(Banner(f), Resource("http_cn"));
    ApplyWorkMode(f.form, "NET");
    QCOMPARE(Banner(f), Resource("net_cn"));
    ApplyWorkMode(f.form, "SMS");
    QCOMPARE(Banner(f), Resource("sms_cn"));
    QCOMPARE(f.Widget<QWidget>("rztbshtSmsTran")->isVisible(), true);
    ApplyWorkMode(f.form, "UDC");  // UDC shows the network banner and page
    QCOMPARE(Banner(f), Resource("net_cn"));
    QCOMPARE(f.Widget<QWidget>("rztbshtNetTran")->isVisible(), true);
    QVERIFY(!f.Widget<QCheckBox>("rzchckbxRegEn")->isEnabled());
    ApplyWorkMode(f.form, "SMS");
    ChooseLanguage(f, false);
    QCOMPARE(Banner(f), Resource("sms_en"));
    // The user's own choice of mode.
    auto* httpd = f.Widget<QRadioButton>("rbHttpd");
    QTest::mouseClick(httpd, Qt::LeftButton, {}, QPoint(8, httpd->height() / 2));
    QCOMPARE(Banner(f), Resource("http_en"));
    QCOMPARE(f.Widget<QWidget>("rztbshtHttpd")->isVisible(), true);
  }

  // The command password shows as dots until its button is pressed, and
  // its lines in the dialog panes show it masked; the field keeps the value.
  void CommandPasswordIsKeptOffTheScreen() {
    WindowFixture f(false);
    QVERIFY(f.Show());
    f.form.rzchckbxMore.SetChecked(true);
    auto* password = f.Widget<QLineEdit>("lbledtCmdPw");
    auto* show = f.Widget<QToolButton>("btnShowCmdPw");
    QVERIFY(password != nullptr && show != nullptr);
    QVERIFY(show->isVisible());
    QCOMPARE(show->text(), QStringLiteral("Show"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->text(), QStringLiteral("harbor7key.nx"));
    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY(show->isChecked());
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY(!show->isChecked());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // Typing into the concealed field reaches the model.
    password->clear();
    QTest::keyClicks(password, QStringLiteral("new-pw"));
    QCOMPARE(QString::fromStdString(f.form.lbledtCmdPw.Text()), QStringLiteral("new-pw"));

    f.log.SetHexMirrorOn(true);
    f.form.edtDialogHex.SetVisible(true);
    f.log.LogSent("AT+CMDPW=new-pw\r\n");
    f.log.LogReceived("\r\n+CMDPW:new-pw\r\n\r\nOK\r\n");
    // The panes take the lines when the event loop comes round.
    const auto* dialogPane = f.Widget<QPlainTextEdit>("edtDialog");
    const auto* hexPane = f.Widget<QPlainTextEdit>("edtDialogHex");
    QTRY_VERIFY(dialogPane->toPlainText().contains(QStringLiteral("+CMDPW:***")));
    QTRY_VERIFY(hexPane->toPlainText().contains(QStringLiteral("2B 43 4D 44 50 57 3A 2A 2A 2A")));  // +CMDPW:***
    const QString dialog = dialogPane->toPlainText();
    QVERIFY2(dialog.contains(QStringLiteral("AT+CMDPW=***")) && !dialog.contains(QStringLiteral("new-pw")),
             qPrintable(dialog));
    const QString hex = hexPane->toPlainText();
    QVERIFY2(!hex.contains(QStringLiteral("6E 65 77 2D 70 77")), qPrintable(hex));
  }

  // mni_Exit closes the window through the close sequence, once.
  void ExitRunsTheCloseSequenceOnce() {
    WindowFixture f(false);
    QVERIFY(f.Show());
    int closes = 0;
    f.window->OnFormClose = [&closes] { ++closes; };
    f.Widget<QAction>("mni_Exit")->trigger();
    QVERIFY(!f.window->isVisible());
    f.window->close();
    QCOMPARE(closes, 1);
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::MainWindowTest)
#include "main_window_test.moc"
