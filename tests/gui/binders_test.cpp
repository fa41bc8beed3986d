// The binders: every control kind mirrors the model on its widget and reports
// the user's actions back, with no feedback from the model's own changes.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>

#include "WindowFixture.h"
#include "gui/DropDownComboBox.h"
#include "gui/FitPictureLabel.h"
#include "gui/GbkQString.h"
#include "gui/ShortCutKeys.h"
#include "support/Gbk.h"
#include "form/StoreOps.h"
#include "support/IniFile.h"

namespace dtu {
namespace {

using test::WindowFixture;
using TCase = std::function<void(WindowFixture&)>;

// Kinds whose widget shows and hides with the model's Visible aspect.
bool FollowsVisible(TControlKind kind) {
  switch (kind) {
    case TControlKind::Window:
    case TControlKind::Application:
    case TControlKind::Page:
    case TControlKind::Menu:
    case TControlKind::MenuItem:
    case TControlKind::Action:
      return false;
    default:
      return true;
  }
}

// Model to widget, one case per kind.
const std::map<QString, TCase>& ModelToWidgetCases() {
  static const std::map<QString, TCase> cases = {
      {"Label",
       [](WindowFixture& f) {
         f.form.lblHTPURL.SetCaption("URL & path");
         f.form.lblHTPURL.SetHint(Gbk("提示"));
         f.form.lblHTPURL.SetEnabled(false);
         auto* label = f.Widget<QLabel>("lblHTPURL");
         // A buddy label shows '&' literally, not as a mnemonic.
         QCOMPARE(label->text(), QStringLiteral("URL && path"));
         QCOMPARE(label->toolTip(), QStringLiteral("提示"));
         QVERIFY(!label->isEnabled());
       }},
      {"Button",
       [](WindowFixture& f) {
         f.form.btnCNUM.SetVisible(true);
         f.form.btnCNUM.SetCaption("Number");
         auto* button = f.Widget<QPushButton>("btnCNUM");
         QVERIFY(!button->isHidden());
         QCOMPARE(button->text(), QStringLiteral("Number"));
         // The open/close button's image follows its index.
         auto* openClose = f.Widget<QPushButton>("btnOpenClose");
         const QImage closed = openClose->icon().pixmap(12).toImage();
         f.form.btnOpenClose.SetImageIndex(2);
         QVERIFY(openClose->icon().pixmap(12).toImage() != closed);
       }},
      {"CheckBox",
       [](WindowFixture& f) {
         f.form.rzchckbxSktC.SetChecked(false);
         QVERIFY(!f.Widget<QCheckBox>("rzchckbxSktC")->isChecked());
         QVERIFY(f.Widget<QGroupBox>("rzgrpbxSktC")->isHidden());
         f.form.rzchckbxSktC.SetCaption("Socket C");
         QCOMPARE(f.Widget<QCheckBox>("rzchckbxSktC")->text(), QStringLiteral("Socket C"));
       }},
      {"RadioButton",
       [](WindowFixture& f) {
         ApplyWorkMode(f.form, "NET");
         QVERIFY(f.Widget<QRadioButton>("rbNetTran")->isChecked());
         QVERIFY(!f.Widget<QRadioButton>("rbHttpd")->isChecked());
         ApplyWorkMode(f.form, "nothing");  // the model may leave none selected
         QVERIFY(!f.Widget<QRadioButton>("rbNetTran")->isChecked());
         QVERIFY(!f.Widget<QRadioButton>("rbHttpd")->isChecked());
       }},
      {"ComboBox",
       [](WindowFixture& f) {
         auto* combo = f.Widget<QComboBox>("cbbHeartSnd");
         f.form.cbbHeartSnd.SetItemIndex(1);
         QCOMPARE(combo->currentIndex(), 1);
         f.form.cbbHeartSnd.SetItemText(0, "first");
         QCOMPARE(combo->itemText(0), QStringLiteral("first"));
         QCOMPARE(combo->currentIndex(), 1);
         f.form.cbbHeartSnd.SetItems({"x", "y", "z"});
         QCOMPARE(combo->count(), 3);
         QCOMPARE(combo->currentIndex(), -1);
         // The registration data list: editable, read-only for the ICCID type.
         f.form.cbbRegTp.UserSelect(0);
         auto* data = f.Widget<QComboBox>("cbbRegDt");
         QVERIFY(data->isEditable());
         QVERIFY(data->lineEdit()->isReadOnly());
         QCOMPARE(data->currentIndex(), 0);
       }},
      {"Edit",
       [](WindowFixture& f) {
         auto* edit = f.Widget<QLineEdit>("edtAddrA");
         f.form.edtAddrA.SetText(Gbk("服务器.example"));
         QCOMPARE(edit->text(), QStringLiteral("服务器.example"));
         f.form.edtAddrA.SetReadOnly(true);
         QVERIFY(edit->isReadOnly());
         // A program step's text is taken whole, whatever the length limit.
         f.form.edtCloudPa.SetText("1234567890");
         QCOMPARE(f.Widget<QLineEdit>("edtCloudPa")->text(), QStringLiteral("1234567890"));
       }},
      {"LabeledEdit",
       [](WindowFixture& f) {
         f.form.lbledtApn.SetCaption("APN name");
         f.form.lbledtApn.SetText("internet,,");
         auto* edit = f.Widget<QLineEdit>("lbledtApn");
         QCOMPARE(edit->text(), QStringLiteral("internet,,"));
         auto* label = f.Widget<QLabel>("lbllbledtApn");
         QCOMPARE(label->buddy(), edit);
         QCOMPARE(label->text(), QStringLiteral("APN name"));
         f.form.rzchckbxMore.SetChecked(true);
         f.form.lbledtApn.SetVisible(false);
         QVERIFY(label->isHidden());
       }},
      {"Memo",
       [](WindowFixture& f) {
         f.form.edtSend.SetText("AT+VER?\r\nAT+CSQ?\r\n");
         auto* memo = f.Widget<QPlainTextEdit>("edtSend");
         QCOMPARE(memo->toPlainText(), QStringLiteral("AT+VER?\nAT+CSQ?\n"));
         QVERIFY(memo->textCursor().atEnd());
       }},
      {"TextPane",
       [](WindowFixture& f) {
         f.form.edtDialogHex.SetVisible(true);
         QVERIFY(!f.Widget<QWidget>("edtDialogHex")->isHidden());
         f.form.edtDialogHex.SetVisible(false);
         QVERIFY(f.Widget<QWidget>("edtDialogHex")->isHidden());
       }},
      {"GroupBox",
       [](WindowFixture& f) {
         f.form.rzgrpbxDo.SetCaption("Commands & hints");
         QCOMPARE(f.Widget<QGroupBox>("rzgrpbxDo")->title(), QStringLiteral("Commands && hints"));
         f.form.rzgrpbxMore.SetVisible(true);
         QVERIFY(!f.Widget<QGroupBox>("rzgrpbxMore")->isHidden());
       }},
      {"PageControl",
       [](WindowFixture& f) {
         f.form.rzpgcntrlPara.SetPageIndex(2);
         auto* pages = f.Widget<QStackedWidget>("rzpgcntrlPara");
         QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("rztbshtSmsTran"));
         f.form.rzpgcntrlPara.SetPageIndex(7);  // no such page: stays
         QCOMPARE(pages->currentIndex(), 2);
       }},
      {"ScrollBox",
       [](WindowFixture& f) {
         f.form.advscrlbxBase.SetEnabled(false);
         QVERIFY(!f.Widget<QWidget>("advscrlbxBase")->isEnabled());
       }},
      {"ToolBar",
       [](WindowFixture& f) {
         f.form.rztlbrSendTpye.SetVisible(true);
         QVERIFY(!f.Widget<QWidget>("rztlbrSendTpye")->isHidden());
       }},
      {"ProgressBar",
       [](WindowFixture& f) {
         f.form.rzpbWhile.SetVisible(true);
         f.form.rzpbWhile.SetTotalParts(50);
         f.form.rzpbWhile.SetPartsComplete(20);
         auto* bar = f.Widget<QProgressBar>("rzpbWhile");
         QVERIFY(!bar->isHidden());
         QCOMPARE(bar->maximum(), 50);
         QCOMPARE(bar->value(), 20);
       }},
      {"Image",
       [](WindowFixture& f) {
         auto* banner = f.Widget<TFitPictureLabel>("imgWkMod");
         f.form.imgWkMod.SetPictureName("SMS_EN");
         QCOMPARE(banner->sizeHint(), QSize(534, 92));  // from the file's header, before any decoding
         QCOMPARE(banner->Picture().toImage(), QPixmap(QStringLiteral(":/banners/sms_en.png")).toImage());
         f.form.imgWkMod.SetPictureName("NO_SUCH_PICTURE");
         QVERIFY(banner->Picture().isNull());
       }},
      {"Window",
       [](WindowFixture& f) {
         f.form.Frm_Main.SetCaption(Gbk("标题 V1"));
         QCOMPARE(f.window->windowTitle(), QStringLiteral("标题 V1"));
       }},
      {"Application",
       [](WindowFixture& f) {
         f.form.Application.SetCaption("Task bar text");
         QCOMPARE(f.window->windowIconText(), QStringLiteral("Task bar text"));
         // Hints off: a tool tip request in the window is swallowed.
         auto* box = f.Widget<QComboBox>("cbbOpenBaud");
         QVERIFY(!box->toolTip().isEmpty());
         f.form.Application.SetShowHint(false);
         QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
         QVERIFY(QApplication::sendEvent(box, &request));
       }},
      {"Menu",
       [](WindowFixture& f) {
         f.form.mm1.SetVisible(false);
         QVERIFY(f.window->menuBar()->isHidden());
       }},
      {"MenuItem",
       [](WindowFixture& f) {
         auto* help = f.Widget<QMenu>("mni_Help");
         QVERIFY(!help->menuAction()->isVisible());
         f.form.mni_Help.SetVisible(true);
         QVERIFY(help->menuAction()->isVisible());
         QCOMPARE(help->title(), MenuCaption(LangText("lang_Menu_Help"), 'H'));
         f.form.mniAutoCR.SetChecked(true);
         QVERIFY(f.Widget<QAction>("mniAutoCR")->isChecked());
         f.form.mniEnter.SetChecked(true);  // a radio item clears its group
         QVERIFY(f.Widget<QAction>("mniEnter")->isChecked());
         QVERIFY(!f.Widget<QAction>("mniCtrlEnter")->isChecked());
       }},
      {"Action",
       [](WindowFixture& f) {
         f.form.actSend.SetShortCut(TShortCut::Enter);
         QCOMPARE(f.Widget<QAction>("actSend")->shortcut(), QKeySequence(Qt::Key_Return));
         f.form.actSend.SetShortCut(TShortCut::CtrlEnter);
         QCOMPARE(f.Widget<QAction>("actSend")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
       }},
  };
  return cases;
}

// Widget to model, one case per kind that the user acts on.
const std::map<QString, TCase>& WidgetToModelCases() {
  static const std::map<QString, TCase> cases = {
      {"Button",
       [](WindowFixture& f) {
         int clicks = 0;
         f.form.btnAskAll.OnClick = [&clicks](TButton&) { ++clicks; };
         QTest::mouseClick(f.Widget<QPushButton>("btnAskAll"), Qt::LeftButton);
         QCOMPARE(clicks, 1);
         f.form.btnAskAll.SetEnabled(false);
         QTest::mouseClick(f.Widget<QPushButton>("btnAskAll"), Qt::LeftButton);
         QCOMPARE(clicks, 1);
       }},
      {"CheckBox",
       [](WindowFixture& f) {
         // The click runs the box's reaction: its group goes and comes back.
         auto* box = f.Widget<QCheckBox>("rzchckbxMore");
         const QPoint onBox(8, box->height() / 2);
         QTest::mouseClick(box, Qt::LeftButton, {}, onBox);
         QVERIFY(f.form.rzchckbxMore.Checked());
         QVERIFY(!f.Widget<QGroupBox>("rzgrpbxMore")->isHidden());
         QTest::mouseClick(box, Qt::LeftButton, {}, onBox);
         QVERIFY(!f.form.rzchckbxMore.Checked());
         QVERIFY(f.Widget<QGroupBox>("rzgrpbxMore")->isHidden());
       }},
      {"RadioButton",
       [](WindowFixture& f) {
         ApplyWorkMode(f.form, "SMS");
         auto* httpd = f.Widget<QRadioButton>("rbHttpd");
         QTest::mouseClick(httpd, Qt::LeftButton, {}, QPoint(8, httpd->height() / 2));
         QVERIFY(f.form.rbHttpd.Checked());
         QVERIFY(!f.form.rbSmsTran.Checked());
         QCOMPARE(f.form.rzpgcntrlPara.PageIndex(), 1);
         // Clicking the selected button keeps it selected.
         QTest::mouseClick(httpd, Qt::LeftButton, {}, QPoint(8, httpd->height() / 2));
         QVERIFY(f.form.rbHttpd.Checked());
         QVERIFY(httpd->isChecked());
       }},
      {"ComboBox",
       [](WindowFixture& f) {
         // Choosing UDP runs the protocol reaction: long connection, list hidden.
         ApplyWorkMode(f.form, "NET");
         f.form.cbbBSL.SetItemIndex(0);
         auto* protocol = f.Widget<QComboBox>("cbbProtocolB");
         protocol->setFocus();
         QTest::keyClick(protocol, Qt::Key_Down);  // a keyboard choice is "activated"
         QCOMPARE(f.form.cbbProtocolB.ItemIndex(), 1);
         QCOMPARE(f.form.cbbBSL.ItemIndex(), 1);
         QVERIFY(f.Widget<QComboBox>("cbbBSL")->isHidden());
         QCOMPARE(f.Widget<QComboBox>("cbbBSL")->currentIndex(), 1);
       }},
      {"EditableComboBox",
       [](WindowFixture& f) {
         // Typing writes the shown registration data slot.
         f.form.cbbRegTp.UserSelect(2);
         QLineEdit* line = f.Widget<QComboBox>("cbbRegDt")->lineEdit();
         line->selectAll();
         QTest::keyClicks(line, "ID42");
         QCOMPARE(f.form.RegDataSlot(2), std::string("ID42"));
         QCOMPARE(f.form.RegDataSlot(4), std::string());
         // Read-only for the ICCID type: typing changes nothing.
         f.form.cbbRegTp.UserSelect(0);
         QTest::keyClicks(line, "X");
         QCOMPARE(f.form.RegDataSlot(0), std::string());
         QCOMPARE(line->text(), QString());
         // The box shows what the slot holds: a text that begins another
         // slot's is not completed to that slot's text.
         f.form.cbbRegTp.UserSelect(4);
         line->setFocus();
         QTest::keyClicks(line, "I");
         QCOMPARE(f.form.RegDataSlot(4), std::string("I"));
         QCOMPARE(line->text(), QStringLiteral("I"));
       }},
      {"Edit",
       [](WindowFixture& f) {
         auto* edit = f.Widget<QLineEdit>("edtHTPURL");
         QTest::keyClicks(edit, "/api/v1");
         QCOMPARE(f.form.edtHTPURL.Text(), std::string("/api/v1"));
         edit->insert(QStringLiteral("/数据"));
         QCOMPARE(f.form.edtHTPURL.Text(), "/api/v1" + Gbk("/数据"));
         // The length limit cuts what the user types; the caret stays where it was.
         ApplyWorkMode(f.form, "NET");
         f.form.cbbRegTp.UserSelect(3);
         auto* cloud = f.Widget<QLineEdit>("edtCloudPa");
         QTest::keyClicks(cloud, "1234567890");
         QCOMPARE(f.form.edtCloudPa.Text(), std::string("12345678"));
         QCOMPARE(cloud->text(), QStringLiteral("12345678"));
         cloud->setCursorPosition(2);
         QTest::keyClicks(cloud, "x");
         QCOMPARE(cloud->text(), QStringLiteral("12x34567"));
         QCOMPARE(cloud->cursorPosition(), 3);
       }},
      {"LabeledEdit",
       [](WindowFixture& f) {
         auto* edit = f.Widget<QLineEdit>("lbledtStMsg");
         QTest::keyClicks(edit, "hello");
         QCOMPARE(f.form.lbledtStMsg.Text(), std::string("hello"));
         edit->undo();  // the edit's own commands are the user's changes too
         QCOMPARE(f.form.lbledtStMsg.Text(), std::string());
       }},
      {"Memo",
       [](WindowFixture& f) {
         auto* memo = f.Widget<QPlainTextEdit>("edtSend");
         memo->insertPlainText(QStringLiteral("AT+VER?\nAT"));
         QCOMPARE(f.form.edtSend.Text(), std::string("AT+VER?\r\nAT"));
       }},
      {"MenuItem",
       [](WindowFixture& f) {
         // The send-key choice: the reaction swaps the short cuts and hints.
         f.Widget<QAction>("mniEnter")->trigger();
         QVERIFY(f.form.mniEnter.Checked());
         QCOMPARE(f.form.actSend.ShortCut(), TShortCut::Enter);
         QCOMPARE(f.Widget<QPushButton>("btnSend")->toolTip(), ToQString(LangText("lang_pmSend0")));
         // Triggering the ticked radio item again keeps it ticked.
         f.Widget<QAction>("mniEnter")->trigger();
         QVERIFY(f.Widget<QAction>("mniEnter")->isChecked());
         // The automatic CR toggles.
         f.Widget<QAction>("mniAutoCR")->trigger();
         QVERIFY(f.form.mniAutoCR.Checked());
         f.Widget<QAction>("mniAutoCR")->trigger();
         QVERIFY(!f.form.mniAutoCR.Checked());
         QVERIFY(!f.Widget<QAction>("mniAutoCR")->isChecked());
         // The send type: the SMS number bar shows.
         f.Widget<QAction>("mniSms")->trigger();
         QCOMPARE(f.form.btnSendTpye.Tag(), 2);
         QVERIFY(!f.Widget<QWidget>("rztlbrSendTpye")->isHidden());
         QCOMPARE(f.Widget<QPushButton>("btnSendTpye")->text(), ToQString(LangText("lang_pmSendType1")));
       }},
      {"Action",
       [](WindowFixture& f) {
         int runs = 0;
         f.form.actSend.OnExecute = [&runs](TAction&) { ++runs; };
         f.Widget<QAction>("actSend")->trigger();
         QCOMPARE(runs, 1);
       }},
  };
  return cases;
}

// Counts the changes of one aspect of a control while it lives.
class AspectCount {
 public:
  AspectCount(TControl& control, TAspect aspect) : control_(control) {
    id_ = control.Subscribe([this, aspect](TAspect changed) { count += changed == aspect ? 1 : 0; });
  }
  ~AspectCount() { control_.Unsubscribe(id_); }
  AspectCount(const AspectCount&) = delete;
  AspectCount& operator=(const AspectCount&) = delete;
  int count = 0;

 private:
  TControl& control_;
  int id_ = 0;
};

QAccessibleInterface* Accessible(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// Widget to model through Qt's accessibility interfaces, the way screen
// readers, on-screen keyboards and UI automation act: each change reaches the
// model once and runs the reaction that a click or keystroke runs.
const std::map<QString, TCase>& AssistiveToolCases() {
  static const std::map<QString, TCase> cases = {
      {"Button",
       [](WindowFixture& f) {
         int clicks = 0;
         f.form.btnAskAll.OnClick = [&clicks](TButton&) { ++clicks; };
         Accessible(f.Widget<QPushButton>("btnAskAll"))->actionInterface()->doAction(
             QAccessibleActionInterface::pressAction());
         QTRY_COMPARE(clicks, 1);
         QTest::qWait(300);  // a second click would come within the press animation
         QCOMPARE(clicks, 1);
         f.form.btnAskAll.OnClick = nullptr;
       }},
      {"CheckBox",
       [](WindowFixture& f) {
         // "More Function": the advanced group follows, and the set script takes its lines.
         TCheckBox& more = f.form.rzchckbxMore;
         const auto reaction = more.OnClick;
         int reactions = 0;
         more.OnClick = [&reactions, reaction](TCheckBox& box) {
           ++reactions;
           if (reaction) reaction(box);
         };
         QAccessibleActionInterface* toggle = Accessible(f.Widget<QCheckBox>("rzchckbxMore"))->actionInterface();
         toggle->doAction(QAccessibleActionInterface::toggleAction());
         QVERIFY(more.Checked());
         QCOMPARE(reactions, 1);
         QVERIFY(!f.Widget<QGroupBox>("rzgrpbxMore")->isHidden());
         QVERIFY(f.form.rzgrpbxMore.Visible());
         toggle->doAction(QAccessibleActionInterface::toggleAction());
         QVERIFY(!more.Checked());
         QCOMPARE(reactions, 2);
         QVERIFY(f.Widget<QGroupBox>("rzgrpbxMore")->isHidden());
         more.OnClick = reaction;
       }},
      {"RadioButton",
       [](WindowFixture& f) {
         ApplyWorkMode(f.form, "SMS");
         auto* httpd = f.Widget<QRadioButton>("rbHttpd");
         QAccessibleActionInterface* action = Accessible(httpd)->actionInterface();
         QVERIFY(action->actionNames().contains(QAccessibleActionInterface::toggleAction()));
         action->doAction(QAccessibleActionInterface::toggleAction());
         QVERIFY(f.form.rbHttpd.Checked());
         QVERIFY(!f.form.rbSmsTran.Checked());
         QCOMPARE(f.form.rzpgcntrlPara.PageIndex(), 1);
         // Toggling the selected button keeps it selected.
         action->doAction(QAccessibleActionInterface::toggleAction());
         QVERIFY(f.form.rbHttpd.Checked());
         QVERIFY(httpd->isChecked());
       }},
      {"ComboBox",
       [](WindowFixture& f) {
         // Selecting UDP in the list runs the protocol reaction, once.
         ApplyWorkMode(f.form, "NET");
         f.form.cbbBSL.SetItemIndex(0);
         const auto reaction = f.form.cbbProtocolB.OnChange;
         int changes = 0;
         f.form.cbbProtocolB.OnChange = [&changes, reaction](TComboBox& box) {
           ++changes;
           if (reaction) reaction(box);
         };
         QAccessibleInterface* list = Accessible(f.Widget<QComboBox>("cbbProtocolB"))->child(0);
         QVERIFY(list != nullptr);
         QAccessibleInterface* udp = list->child(1);
         QCOMPARE(udp->text(QAccessible::Name), QStringLiteral("UDP"));
         udp->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         QCOMPARE(f.form.cbbProtocolB.ItemIndex(), 1);
         QCOMPARE(changes, 1);
         QCOMPARE(f.Widget<QComboBox>("cbbProtocolB")->currentIndex(), 1);
         QCOMPARE(f.form.cbbBSL.ItemIndex(), 1);
         QVERIFY(f.Widget<QComboBox>("cbbBSL")->isHidden());
         f.form.cbbProtocolB.OnChange = reaction;
       }},
      {"EditableComboBox",
       [](WindowFixture& f) {
         f.form.cbbRegTp.UserSelect(2);
         QLineEdit* line = f.Widget<QComboBox>("cbbRegDt")->lineEdit();
         Accessible(line)->setText(QAccessible::Value, QStringLiteral("ID42"));
         QCOMPARE(f.form.RegDataSlot(2), std::string("ID42"));
         Accessible(line)->editableTextInterface()->insertText(4, QStringLiteral("7"));
         QCOMPARE(f.form.RegDataSlot(2), std::string("ID427"));
         QCOMPARE(f.form.RegDataSlot(4), std::string());
       }},
      {"Edit",
       [](WindowFixture& f) {
         auto* edit = f.Widget<QLineEdit>("edtHTPURL");
         AspectCount texts(f.form.edtHTPURL, TAspect::Text);
         Accessible(edit)->setText(QAccessible::Value, QStringLiteral("/api"));
         QCOMPARE(f.form.edtHTPURL.Text(), std::string("/api"));
         QCOMPARE(texts.count, 1);
         QAccessibleEditableTextInterface* text = Accessible(edit)->editableTextInterface();
         text->insertText(4, QStringLiteral("/v1"));
         QCOMPARE(f.form.edtHTPURL.Text(), std::string("/api/v1"));
         text->replaceText(0, 4, QStringLiteral("/数据"));
         QCOMPARE(f.form.edtHTPURL.Text(), Gbk("/数据") + "/v1");
         text->deleteText(0, 3);
         QCOMPARE(f.form.edtHTPURL.Text(), std::string("/v1"));
         QCOMPARE(texts.count, 4);
         // What the window saves is what the edit shows.
         f.core.SaveConfigFile();
         QCOMPARE(TIniFile(f.core.ConfigSetup.Folder + "Cfg.ini").ReadString("HTTPD", "HTPURL", ""), std::string("/v1"));
       }},
      {"LabeledEdit",
       [](WindowFixture& f) {
         Accessible(f.Widget<QLineEdit>("lbledtStMsg"))->setText(QAccessible::Value, QStringLiteral("hello"));
         QCOMPARE(f.form.lbledtStMsg.Text(), std::string("hello"));
       }},
      {"Memo",
       [](WindowFixture& f) {
         auto* memo = f.Widget<QPlainTextEdit>("edtSend");
         Accessible(memo)->editableTextInterface()->insertText(0, QStringLiteral("AT+VER?"));
         QCOMPARE(f.form.edtSend.Text(), std::string("AT+VER?"));
       }},
      {"MenuItem",
       [](WindowFixture& f) {
         // The automatic CR as a menu entry that an assistive tool presses.
         QAction* autoCr = f.Widget<QAction>("mniAutoCR");
         QMenu* menu = nullptr;
         for (QObject* object : autoCr->associatedObjects()) {
           if (auto* m = qobject_cast<QMenu*>(object)) menu = m;
         }
         QVERIFY(menu != nullptr);
         QAccessibleInterface* entry = nullptr;
         QAccessibleInterface* menuAccess = Accessible(menu);
         for (int i = 0; i < menuAccess->childCount(); ++i) {
           if (menuAccess->child(i)->object() == autoCr) entry = menuAccess->child(i);
         }
         QVERIFY(entry != nullptr);
         entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         QTRY_VERIFY(f.form.mniAutoCR.Checked());
         QVERIFY(autoCr->isChecked());
       }},
  };
  return cases;
}

void AddKinds(const std::map<QString, TCase>& cases) {
  QTest::addColumn<QString>("kind");
  for (const auto& entry : cases) QTest::newRow(entry.first.toUtf8().constData()) << entry.first;
}

}  // namespace

class BindersTest : public QObject {
  Q_OBJECT

 private slots:
  // Every control of the model is bound, and each widget that follows the
  // model's visibility shows exactly when its control is visible.
  void EveryControlHasItsWidget() {
    for (bool chinese : {true, false}) {
      WindowFixture f(chinese);
      QVERIFY(f.window->Binding().Unbound().empty());
      for (TControl* control : f.form.Controls()) {
        const QString name = QString::fromStdString(control->Name());
        QVERIFY2(f.window->Binding().Find(control->Name()) != nullptr, qPrintable(name));
        if (!FollowsVisible(control->Kind())) continue;
        auto* widget = f.window->findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        QVERIFY2(widget->isHidden() == !control->Visible(), qPrintable(name));
      }
    }
  }

  // The hidden controls of the layout stay hidden; the firmware buttons show.
  void HiddenControlsStayHidden() {
    WindowFixture f(true);
    QVERIFY(f.Show());
    for (const char* name : {"cbbOpenFlow", "lblOpenFlow", "rbNetTran", "rbSmsTran", "rbUdc", "imgGIF", "btnCNUM",
                             "rzpbWhile", "edtDialogHex", "rztlbrSendTpye", "cbbFlow", "lblFlow", "rzgrpbxMore",
                             "edtCloudPa", "lblUdcId", "edtUdcId"}) {
      QVERIFY2(!f.Widget<QWidget>(name)->isVisible(), name);
    }
    for (const char* name : {"btnFwUp", "btnFwUpOpt", "rbHttpd", "imgWkMod", "edtDialog", "edtSend"}) {
      QVERIFY2(f.Widget<QWidget>(name)->isVisible(), name);
    }
    QVERIFY(!f.Widget<QMenu>("mni_Lang")->menuAction()->isVisible());
    QVERIFY(!f.Widget<QMenu>("mni_Help")->menuAction()->isVisible());
    QVERIFY(f.Widget<QMenu>("mni_File")->menuAction()->isVisible());
    QVERIFY(f.Widget<QAction>("N1")->isVisible());
    QCOMPARE(f.Widget<QAction>("N1")->text(), QStringLiteral("帮助(&H)"));
    // The firmware options open from their arrow button.
    QCOMPARE(f.Widget<QToolButton>("btnFwUpOpt")->menu()->objectName(), QStringLiteral("pmFwUpOpt"));
  }

  void ModelToWidget_data() { AddKinds(ModelToWidgetCases()); }
  void ModelToWidget() {
    QFETCH(QString, kind);
    WindowFixture f(false);
    QVERIFY(f.Show());
    ModelToWidgetCases().at(kind)(f);
  }

  void WidgetToModel_data() { AddKinds(WidgetToModelCases()); }
  void WidgetToModel() {
    QFETCH(QString, kind);
    WindowFixture f(false);
    QVERIFY(f.Show());
    WidgetToModelCases().at(kind)(f);
  }

  void AssistiveTool_data() { AddKinds(AssistiveToolCases()); }
  void AssistiveTool() {
    QFETCH(QString, kind);
    WindowFixture f(false);
    QVERIFY(f.Show());
    AssistiveToolCases().at(kind)(f);
  }

  // Held, the widgets keep their state; released, each takes the model's
  // last value of what changed meanwhile.
  void HeldUpdatesWaitForTheRelease() {
    WindowFixture f(false);
    auto* label = f.Widget<QLabel>("lblHTPURL");
    auto* combo = f.Widget<QComboBox>("cbbHTPTP");
    const QString caption = label->text();
    f.window->HoldViewUpdates();
    f.form.lblHTPURL.SetCaption("first");
    f.form.lblHTPURL.SetCaption("second");
    f.form.cbbHTPTP.SetItems({"GET", "POST", "PUT"});
    f.form.cbbHTPTP.SetItemIndex(2);
    QCOMPARE(label->text(), caption);
    QVERIFY(combo->count() != 3);
    f.window->ReleaseViewUpdates();
    QCOMPARE(label->text(), QStringLiteral("second"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentIndex(), 2);
    f.form.lblHTPURL.SetCaption("third");  // no longer held
    QCOMPARE(label->text(), QStringLiteral("third"));
  }

  // The combo boxes that fit their items do so at their first show and,
  // once the window is on screen, again whenever their items change.
  void CombosFitTheirItems() {
    WindowFixture f(false);
    auto* combo = f.Widget<QComboBox>("cbbProtocolA");
    QVERIFY(combo->property("fitsItems").toBool());
    ApplyWorkMode(f.form, "NET");  // the page that holds it
    QVERIFY(f.Show());
    QTRY_COMPARE(combo->sizeAdjustPolicy(), QComboBox::AdjustToContents);
    const int width = combo->sizeHint().width();
    f.form.cbbProtocolA.SetItems({"a much longer item than any protocol name"});
    QVERIFY(combo->sizeHint().width() > width);
  }

  // Each box's list is made when it first opens (or an assistive tool reaches
  // it), not while the window is made; opened, it has its items and is as
  // wide as the longest.
  void ListsAreMadeWhenFirstOpened() {
    WindowFixture f(false);
    const QList<TDropDownComboBox*> boxes = f.window->findChildren<TDropDownComboBox*>();
    QVERIFY(boxes.size() > 20);
    for (TDropDownComboBox* box : boxes) {
      if (box->isEditable()) continue;  // Qt makes an editable box's list with its line edit
      QVERIFY2(box->findChild<QAbstractItemView*>() == nullptr, qPrintable(box->objectName()));
    }
    QVERIFY(f.Show());
    auto* baud = f.Widget<TDropDownComboBox>("cbbOpenBaud");
    f.form.cbbOpenBaud.SetItems({"9600", "a list item much wider than the box itself"});
    baud->showPopup();
    QAbstractItemView* list = baud->view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->model()->rowCount(), 2);
    QVERIFY(list->width() >= list->sizeHintForColumn(0));
    QVERIFY(list->sizeHintForColumn(0) > baud->width());
    baud->hidePopup();
  }

  // A box given a contents length is as wide (and high) as Qt's own policy
  // for such boxes makes it, whatever its items.
  void ContentsLengthBoxesKeepQtsSize() {
    WindowFixture f(false);
    int checked = 0;
    for (TDropDownComboBox* box : f.window->findChildren<TDropDownComboBox*>()) {
      if (box->minimumContentsLength() == 0) continue;
      QComboBox qt;
      qt.setFont(box->font());
      qt.setEditable(box->isEditable());
      qt.setMinimumContentsLength(box->minimumContentsLength());
      qt.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      QCOMPARE(box->sizeHint(), qt.sizeHint());
      QCOMPARE(box->minimumSizeHint(), qt.minimumSizeHint());
      ++checked;
    }
    QVERIFY(checked >= 10);
    auto* port = f.Widget<TDropDownComboBox>("cbbOpenCom");
    const QSize size = port->sizeHint();
    f.form.cbbOpenCom.SetItems({"/dev/serial/by-id/usb-a-very-long-device-name-port0"});
    QCOMPARE(port->sizeHint(), size);
  }

  // The model's own changes are not reported back as the user's: a program
  // step's selection runs no list reaction, and its text is not cut.
  void ModelChangesAreNotEchoed() {
    WindowFixture f(false);
    int changes = 0;
    f.form.cbbHTPTP.OnChange = [&changes](TComboBox&) { ++changes; };
    f.form.cbbHTPTP.SetItemIndex(0);
    f.form.cbbHTPTP.SetItems({"GET", "POST", "PUT"});
    f.form.cbbHTPTP.SetItemIndex(2);
    QCOMPARE(changes, 0);
    QCOMPARE(f.Widget<QComboBox>("cbbHTPTP")->currentIndex(), 2);

    int clicks = 0;
    f.form.rzchckbxSMSPH.OnClick = [&clicks](TCheckBox&) { ++clicks; };
    f.form.rzchckbxSMSPH.SetChecked(true);
    QCOMPARE(clicks, 1);  // the model's own reaction, once, not again from the widget

    f.form.edtCloudPa.SetText("0123456789AB");
    QCOMPARE(f.form.edtCloudPa.Text(), std::string("0123456789AB"));

    // A typed port path reaches the port hooks once typing ends, not per key.
    std::vector<std::string> entered;
    TComboHooks hooks;
    hooks.TextEntered = [&entered](const std::string& t) { entered.push_back(t); };
    f.window->SetPortBoxHooks(hooks);
    QVERIFY(f.Show());
    auto* port = f.Widget<QComboBox>("cbbOpenCom");
    port->setFocus();
    QTest::keyClicks(port, "/dev/pts/7");
    QVERIFY(entered.empty());
    QTest::keyClick(port, Qt::Key_Return);
    QCOMPARE(entered, std::vector<std::string>{"/dev/pts/7"});
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::BindersTest)
#include "binders_test.moc"
