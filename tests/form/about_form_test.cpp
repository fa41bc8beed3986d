// The About window's model: texts in the current language, the version, the
// picture's click count that switches the dialog's hex mirror, the website label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/Catalogue.h"
#include "lang/LangTable.h"
#include "support/Gbk.h"
#include "support/Version.h"
#include "form/AboutForm.h"
#include "app/DialogLog.h"

namespace dtu::test {
namespace {

// Installs the built-in texts in Chinese as the global LangTable. It wires the About window's
// services to record each mirror switch, each opened address and each close. The mirror service
// also switches a real TDialogLog, so tests can see its effect.
class AboutFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddBuiltinTexts(table);
    table.IsChinese = true;
    LangTable = &table;
    about.Services.SetHexMirrorOn = [this](bool on) {
      mirrorCalls.push_back(on);
      log.SetHexMirrorOn(on);
    };
    about.Services.OpenDocument = [this](const std::string& address) { opened.push_back(address); };
    about.Services.Close = [this] { ++closes; };
  }
  // LangTable is global and table is a fixture member, so the pointer is cleared before the table
  // is destroyed.
  void TearDown() override { LangTable = nullptr; }

  void ClickPicture(int times) {
    for (int i = 0; i < times; ++i) about.img_AboutClick();
  }

  TLangList table;
  TDialogLog log;
  Tfrm_About about;
  std::vector<bool> mirrorCalls;
  std::vector<std::string> opened;
  int closes = 0;
};

TEST_F(AboutFormTest, ThreeClicksOnEachOfTwoShowingsNeverTurnTheMirrorOn) {
  for (int showing = 0; showing < 2; ++showing) {
    about.FormShow();
    ClickPicture(3);
    EXPECT_EQ(about.AboutClickCount(), 3);
    EXPECT_FALSE(log.HexMirrorOn());
  }
  // Six calls, all off: each showing restarts the count, so the fifth click is never reached.
  EXPECT_EQ(mirrorCalls, std::vector<bool>(6, false));
}

TEST_F(AboutFormTest, FifthClickTurnsTheMirrorOnAndEveryLaterClickOff) {
  about.FormShow();
  ClickPicture(4);
  EXPECT_FALSE(log.HexMirrorOn());
  ClickPicture(1);
  EXPECT_TRUE(log.HexMirrorOn());
  log.LogSent("AT");
  ASSERT_EQ(log.edtDialogHex().Lines().size(), 1u);
  // With the mirror on, sent text is also shown in the hex view as byte values, each followed by a
  // space.
  EXPECT_EQ(log.edtDialogHex().Lines()[0].text, "41 54 ");

  ClickPicture(1);
  EXPECT_FALSE(log.HexMirrorOn());
  ClickPicture(10);
  EXPECT_FALSE(log.HexMirrorOn());
  EXPECT_EQ(about.AboutClickCount(), 16);
  // Only the fifth click reports on. Every later click reports off, even when the mirror is
  // already off, which gives sixteen calls in all.
  EXPECT_EQ(mirrorCalls, (std::vector<bool>{false, false, false, false, true, false, false, false, false, false,
                                            false, false, false, false, false, false}));
}

TEST_F(AboutFormTest, ShowingAgainRestartsTheCount) {
  about.FormShow();
  ClickPicture(4);
  about.FormShow();
  // FormShow sets the count back to zero, so five more clicks are needed before the mirror turns
  // on.
  EXPECT_EQ(about.AboutClickCount(), 0);
  ClickPicture(1);
  EXPECT_FALSE(log.HexMirrorOn());
  ClickPicture(4);
  EXPECT_TRUE(log.HexMirrorOn());

  // Showing again leaves the mirror as it is until the next click.
  about.FormShow();
  EXPECT_TRUE(log.HexMirrorOn());
  ClickPicture(1);
  EXPECT_FALSE(log.HexMirrorOn());
}

TEST_F(AboutFormTest, TextsFollowTheLanguageAtEachShowing) {
  about.FormShow();
  EXPECT_EQ(about.frm_About.Caption(), Gbk("关于"));
  EXPECT_EQ(about.lbl_SoftName.Caption(), Gbk("名称：Talvik-TALVIK-QX500"));
  EXPECT_EQ(about.lbl_About_version.Caption(), Gbk("版本："));
  EXPECT_EQ(about.lbl_About_Contact.Caption(), Gbk("联系我们："));
  EXPECT_EQ(about.btn_About_Yes.Caption(), Gbk("确 认"));
  for (const TLabel* empty : {&about.lbl_Aboutl_Description, &about.lbl_About_Website, &about.lbl_About_Tel,
                              &about.lbl_About_Email}) {
    EXPECT_EQ(empty->Caption(), "") << empty->Name();
  }

  table.IsChinese = false;
  // Changing the table alone refreshes nothing; FormShow reads the texts again.
  EXPECT_EQ(about.frm_About.Caption(), Gbk("关于")) << "texts change only when the window is shown";
  about.FormShow();
  EXPECT_EQ(about.frm_About.Caption(), "About");
  EXPECT_EQ(about.lbl_SoftName.Caption(), "Name: Talvik-TALVIK-QX500");
  EXPECT_EQ(about.lbl_About_version.Caption(), "Version:");
  EXPECT_EQ(about.lbl_About_Contact.Caption(), "Contact Us:");
  EXPECT_EQ(about.btn_About_Yes.Caption(), "OK");
}

TEST_F(AboutFormTest, VersionLabelIsTheProgramVersionInBothLanguages) {
  const std::string expected = " V" + FileVersionText();
  // The label is a space and V followed by the build's project version, the same in both
  // languages.
  EXPECT_EQ(expected, std::string(" V") + DTUCONF_PROJECT_VERSION);
  for (bool chinese : {true, false}) {
    table.IsChinese = chinese;
    about.FormShow();
    EXPECT_EQ(about.lbl_version.Caption(), expected);
  }
}

TEST_F(AboutFormTest, LanguageFileFillsTheContactLinesAndTheWebsiteOpens) {
  about.FormShow();
  about.lbl_About_WebsiteClick();
  // The built-in website text is empty, and clicking an empty website opens nothing.
  EXPECT_TRUE(opened.empty()) << "the built-in website text is empty";

  // Texts from a language file are given by key, with the Chinese and English entries at the same
  // index as their key.
  table.FileNames = {"lang_About_Website", "lang_About_Tel", "lang_About_Email"};
  table.FileCnTexts = {"http://example.com/cn", Gbk("电话：0000"), "cn@example.com"};
  table.FileEnTexts = {"http://example.com/en", "Tel: 0000", "en@example.com"};
  about.FormShow();
  EXPECT_EQ(about.lbl_About_Tel.Caption(), Gbk("电话：0000"));
  EXPECT_EQ(about.lbl_About_Email.Caption(), "cn@example.com");
  about.lbl_About_WebsiteClick();
  table.IsChinese = false;
  about.FormShow();
  about.lbl_About_WebsiteClick();
  // Each click opens the website text of the language that was current at the last FormShow.
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/cn", "http://example.com/en"}));
}

TEST_F(AboutFormTest, OkButtonClosesAndMissingServicesDoNothing) {
  about.btn_About_Yes.Click();
  EXPECT_EQ(closes, 1);

  // A window with no services set: clicks and the OK button must not fail, and the click count
  // still advances.
  Tfrm_About bare;
  bare.FormShow();
  for (int i = 0; i < 6; ++i) bare.img_AboutClick();
  bare.btn_About_Yes.Click();
  EXPECT_EQ(bare.AboutClickCount(), 6);
  EXPECT_EQ(bare.img_About.PictureName(), "ABOUT");
}

}  // namespace
}  // namespace dtu::test
