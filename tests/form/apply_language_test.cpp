// ApplyLanguage: every text from the table into the window. Without a
// language table every text is its key, which shows which key went where.
#include "form/FormFixture.h"
#include "lang/Catalogue.h"
#include "lang/LangTable.h"
#include "support/Gbk.h"
#include "support/Version.h"
#include "form/StoreOps.h"
#include "form/WindowTexts.h"

namespace dtu::test {
namespace {

// Without a LangTable each text equals its key, so this list fixes which key each control gets.
// Compound captions such as rzgrpbxPara join the mode's key to the group's key. Captions that take
// no key, such as N1, keep their own.
TEST_F(FormTest, ApplyLanguageWritesEveryTextFromItsKey) {
  ApplyWorkMode(form, "HTTPD");
  ApplyLanguage(form);
  const std::pair<const TControl*, std::string> captions[] = {
      {&form.Frm_Main, "lang_Main_Title V" + FileVersionText()},
      {&form.Application, "lang_Main_AppTitle"},
      {&form.mni_File, "lang_Menu_File"},
      {&form.mni_Exit, "lang_Menu_Quit"},
      {&form.mni_En, "lang_Menu_En"},
      {&form.mni_Up, "lang_Menu_Version"},
      {&form.mni_WorkOrder, "lang_Menu_WorkOrder"},
      {&form.lblOpenFlow, "lang_lblOpenFlow"},
      {&form.btnOpenClose, "lang_btnOpen"},
      {&form.btnFwUp, "lang_btnFwUp"},
      {&form.rbUdc, "lang_rbUdc"},
      {&form.rzgrpbxPara, "lang_rbHttpdlang_rzgrpbxPara"},
      {&form.rzchckbxSktC, "lang_rzchckbxSktC"},
      {&form.lblSockDTo, "lang_OverTimeS"},
      {&form.lblHtpTo, "lang_OverTimeS"},
      {&form.lblRegDt, "lang_cbbRegTp4"},
      {&form.lblPDS, "lang_lblOpenPDS"},
      {&form.lbledtApn, "lang_lbledtApn"},
      {&form.btnCSQ, "lang_btnCSQ"},
      {&form.btnSendTpye, "lang_pmSendType0"},
      {&form.mniAutoCR, "lang_pmSend3"},
      {&form.mniClear, "lang_pmCls4"},
      {&form.ShowDataStream, "lang_pmFwUpOpt1"},
      {&form.N1, form.N1.Caption()},
  };
  for (const auto& [control, caption] : captions) EXPECT_EQ(control->Caption(), caption) << control->Name();
  EXPECT_EQ(form.lblOpenBaud.Hint(), "hint_cbbOpenUart");
  EXPECT_EQ(form.cbbS.Hint(), "hint_cbbUart");
  EXPECT_EQ(form.rzchckbxRegDtHex.Hint(), "hint_chkHex");
  EXPECT_EQ(form.cbbDSL.ItemText(0), "lang_cbbASL0");
  // Even without a table, the banner picture follows the mode and takes the English HTTPD picture.
  EXPECT_EQ(form.imgWkMod.PictureName(), "HTTP_EN");

  // The six start lines, appended at every call.
  ASSERT_EQ(log.Lines.size(), 6u);
  // ApplyLanguage appends six info lines each time it runs, so a second call brings the count to
  // twelve rather than replacing them.
  EXPECT_EQ(log.Lines[0].Kind, 'I');
  EXPECT_EQ(log.Lines[5].Text, "info_Start5");
  ApplyLanguage(form);
  EXPECT_EQ(log.Lines.size(), 12u);
}

// The SMS send item is chosen first, and ApplyLanguage must set the send type back to Tag 1 with
// its toolbar hidden. Tag 2 on the open button makes its caption the close text.
TEST_F(FormTest, ApplyLanguageKeepsSelectionsAndRestoresTheSerialSendType) {
  form.cbbASL.SetItemIndex(0);
  form.mniSms.Click();
  form.btnOpenClose.SetTag(2);
  ApplyLanguage(form);
  EXPECT_EQ(form.cbbASL.ItemIndex(), 0);
  EXPECT_EQ(form.btnSendTpye.Tag(), 1);
  EXPECT_FALSE(form.rztlbrSendTpye.Visible());
  EXPECT_EQ(form.btnOpenClose.Caption(), "lang_btnClose");
}

// In UDC mode the banner picture is left as it was. An unknown hardware sign adds an error line
// after the six info lines, which makes seven.
TEST_F(FormTest, ApplyLanguageLeavesTheUdcBannerAndWarnsForUnknownHardware) {
  ApplyWorkMode(form, "UDC");
  form.imgWkMod.SetPictureName("as before");
  ApplyHardwareSign(form, THdVerSign::HdUnknown);
  log.Lines.clear();
  ApplyLanguage(form);
  EXPECT_EQ(form.imgWkMod.PictureName(), "as before");
  EXPECT_EQ(form.rzgrpbxPara.Caption(), "lang_rbUdclang_rzgrpbxPara");
  ASSERT_EQ(log.Lines.size(), 7u);
  EXPECT_EQ(log.Lines[6].Kind, 'E');
  EXPECT_EQ(log.Lines[6].Text, "info_PlsUpFw");
}

// Indexes below zero or past the end are ignored rather than growing the list, so the heart-send
// combo keeps its two items.
TEST_F(FormTest, TextSettersIgnoreIndexesOutsideTheirList) {
  SetComboItemText(form.cbbHeartSnd, 5, "lang_x");
  SetMenuItemText(form.pmSendType, -1, "lang_x");
  SetMenuItemText(form.pmSendType, 2, "lang_x");
  EXPECT_EQ(form.cbbHeartSnd.ItemCount(), 2);
  EXPECT_EQ(form.mniSms.Caption(), "");
  SetParamGroupCaption(form, 7);  // any other mode reads as NET
  EXPECT_EQ(form.rzgrpbxPara.Caption(), "lang_rbNetTranlang_rzgrpbxPara");
}

}  // namespace
}  // namespace dtu::test

namespace dtu::test {
namespace {

// With the built-in catalogue as the language table.
class CatalogueFormTest : public FormTest {
 protected:
  // The built-in catalogue serves as the global table. TearDown clears the pointer because the
  // table is destroyed with the fixture.
  void SetUp() override {
    AddBuiltinTexts(table);
    LangTable = &table;
  }
  void TearDown() override { LangTable = nullptr; }
  TLangList table;
};

// Clicking a language item switches the table's language and then reapplies every text and the
// banner. The six start lines are appended again, so two switches leave twelve lines, with the
// second language's lines starting at index 6.
TEST_F(CatalogueFormTest, LanguageMenuSwitchesEveryTextAndTheBanner) {
  ApplyWorkMode(form, "HTTPD");
  form.mni_En.Click();
  EXPECT_TRUE(form.mni_En.Checked());
  EXPECT_FALSE(table.IsChinese);
  EXPECT_EQ(form.Frm_Main.Caption(), "Talvik-TALVIK-QX500 V" + FileVersionText());
  EXPECT_EQ(form.rbHttpd.Caption(), "HTTPD Client Mode");
  EXPECT_EQ(form.rzgrpbxPara.Caption(), "HTTPD Client Mode parameters");
  EXPECT_EQ(form.rzchckbxSktB.Caption(), "Enable Socket B");
  EXPECT_EQ(form.cbbASL.Text(), "Long Connection");
  EXPECT_EQ(form.cbbRegTp.ItemText(1), "IMEI Code");
  EXPECT_EQ(form.lblRegDt.Caption(), "User-defined data");
  EXPECT_EQ(form.imgWkMod.PictureName(), "HTTP_EN");
  ASSERT_EQ(log.Lines.size(), 6u);
  EXPECT_EQ(log.Lines[0].Text, "General operation process:");

  form.mni_Cn.Click();
  EXPECT_TRUE(form.mni_Cn.Checked());
  EXPECT_FALSE(form.mni_En.Checked());
  EXPECT_TRUE(table.IsChinese);
  EXPECT_EQ(form.rbHttpd.Caption(), Gbk(" HTTPD模式"));
  EXPECT_EQ(form.rzgrpbxPara.Caption(), Gbk(" HTTPD模式相关参数"));
  EXPECT_EQ(form.cbbASL.Text(), Gbk("长连接"));
  EXPECT_EQ(form.btnSendTpye.Caption(), Gbk("通过串口发送"));
  EXPECT_EQ(form.imgWkMod.PictureName(), "HTTP_CN");
  ASSERT_EQ(log.Lines.size(), 12u);
  EXPECT_EQ(log.Lines[6].Text, Gbk("一般操作流程："));
}

TEST_F(CatalogueFormTest, ThePasswordsShowButtonFollowsTheLanguage) {
  form.mni_En.Click();
  EXPECT_EQ(form.btnShowCmdPw.Caption(), "Show");
  EXPECT_EQ(form.btnShowCmdPw.Hint(), "Show the command password");
  form.mni_Cn.Click();
  EXPECT_EQ(form.btnShowCmdPw.Caption(), Gbk("显示"));
  EXPECT_EQ(form.btnShowCmdPw.Hint(), Gbk("显示命令密码"));
}

// Registration type 3 gives the label and the data-list hint their own texts. Switching to UDC
// then replaces the hint with the UDC length rule.
TEST_F(CatalogueFormTest, CloudTypeShowsTheCloudTexts) {
  ApplyWorkMode(form, "NET");
  form.cbbRegTp.UserSelect(3);
  EXPECT_EQ(form.lblRegDt.Caption(), "Device id & code");
  EXPECT_EQ(form.cbbRegDt.Hint(), "Device ID: Length is 20");
  ApplyWorkMode(form, "UDC");
  EXPECT_EQ(form.cbbRegDt.Hint(), "Length must be 11");
}

}  // namespace
}  // namespace dtu::test
