// The reactions between the parameter controls: work-mode switch and UDC
// layout, registration type, group boxes, protocols, hex toggles, wheel.
#include "FormFixture.h"
#include "form/Reactions.h"
#include "form/StoreOps.h"
#include "form/WheelScroll.h"

namespace dtu::test {
namespace {

// The banner, the page of the parameter area and the group caption must follow each work mode. The
// caption joins the mode button's caption key with the group's key.
TEST_F(FormTest, WorkModeSwitchShowsBannerPageAndGroupCaption) {
  struct Case {
    const char* mode;
    const char* banner;
    int page;
    const char* caption;
  };
  // Without a language table the texts are the keys; the banner is English.
  const Case cases[] = {
      {"NET", "NET_EN", 0, "lang_rbNetTranlang_rzgrpbxPara"},
      {"HTTPD", "HTTP_EN", 1, "lang_rbHttpdlang_rzgrpbxPara"},
      {"SMS", "SMS_EN", 2, "lang_rbSmsTranlang_rzgrpbxPara"},
      {"UDC", "NET_EN", 0, "lang_rbUdclang_rzgrpbxPara"},  // rbUdc has tag 0
  };
  for (const Case& c : cases) {
    // Going through HTTPD and SMS first means each case's checks see what its own call set, not
    // what the previous case left.
    ApplyWorkMode(form, "HTTPD");
    ApplyWorkMode(form, "SMS");
    ApplyWorkMode(form, c.mode);
    EXPECT_EQ(form.imgWkMod.PictureName(), c.banner) << c.mode;
    EXPECT_EQ(form.rzpgcntrlPara.PageIndex(), c.page) << c.mode;
    EXPECT_EQ(form.rzgrpbxPara.Caption(), c.caption) << c.mode;
  }
  // Mode 1 with Chinese gives the Chinese banner. Mode 3 has no banner name, yet UDC above shows
  // NET_EN because its button carries tag 0.
  EXPECT_EQ(BannerName(1, true), "HTTP_CN");
  EXPECT_EQ(BannerName(3, false), std::nullopt);
}

TEST_F(FormTest, ModeButtonWithAForeignTagDoesNothing) {
  // Tag 9 names no mode. Checking the button runs its reaction, but the banner and caption stay
  // empty.
  form.rbSmsTran.SetTag(9);
  form.rbSmsTran.SetChecked(true);
  EXPECT_EQ(form.imgWkMod.PictureName(), "");
  EXPECT_EQ(form.rzgrpbxPara.Caption(), "");
}

// UDC mode forces and hides; leaving it shows again and keeps the forced values.
TEST_F(FormTest, UdcLayoutEnteredAndLeft) {
  // These values are the opposite of what UDC forces: both enables off, index 1 in both sender
  // lists, link type 0 on every socket, and SOCKIND ticked.
  ApplyWorkMode(form, "NET");
  form.rzchckbxRegEn.SetChecked(false);
  form.rzchckbxHeartEn.SetChecked(false);
  form.cbbRegSnd.SetItemIndex(1);
  form.cbbHeartSnd.SetItemIndex(1);
  for (int i = 0; i < 4; ++i) form.Socket(i).LinkType.SetItemIndex(0);
  form.rzchckbxSOCKIND.SetChecked(true);

  ApplyWorkMode(form, "UDC");
  EXPECT_TRUE(form.rbUdc.Checked());
  EXPECT_EQ(form.CurrentWorkMode(), 3);
  // UDC hides the registration type, data and sender controls, the heartbeat data and sender
  // controls, SOCKIND, the cloud code field and the registration Hex box. In their place it shows
  // the UDC id.
  for (const TControl* c : std::initializer_list<const TControl*>{
           &form.lblRegTp, &form.cbbRegTp, &form.cbbRegDt, &form.lblRegDt, &form.cbbRegSnd, &form.lblRegSnd,
           &form.lblHeartDt, &form.edtHeartDt, &form.rzchckbxHeartDtHex, &form.cbbHeartSnd, &form.lblHeartSnd,
           &form.rzchckbxSOCKIND, &form.edtCloudPa, &form.rzchckbxRegDtHex}) {
    EXPECT_FALSE(c->Visible()) << c->Name();
  }
  EXPECT_TRUE(form.edtUdcId.Visible());
  EXPECT_TRUE(form.lblUdcId.Visible());
  EXPECT_TRUE(form.rzchckbxRegEn.Checked());
  EXPECT_TRUE(form.rzgrpbxReg.Visible());  // its box's reaction ran
  EXPECT_TRUE(form.rzchckbxHeartEn.Checked());
  EXPECT_FALSE(form.rzchckbxSOCKIND.Checked());
  EXPECT_EQ(form.cbbRegSnd.ItemIndex(), 0);
  EXPECT_EQ(form.cbbHeartSnd.ItemIndex(), 0);
  EXPECT_EQ(form.cbbRegDt.Hint(), "hint_cbbRegDt_Udc");
  for (const TControl* c : std::initializer_list<const TControl*>{
           &form.rzchckbxRegDtHex, &form.cbbRegTp, &form.rzchckbxRegEn, &form.rzchckbxHeartEn, &form.cbbASL,
           &form.cbbBSL, &form.cbbCSL, &form.cbbDSL}) {
    EXPECT_FALSE(c->Enabled()) << c->Name();
  }
  // UDC forces link type 1 on all four sockets.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form.Socket(i).LinkType.ItemIndex(), 1) << i;

  ApplyWorkMode(form, "NET");
  // The cloud code field is not in this list: after leaving UDC its visibility depends on the
  // registration type.
  for (const TControl* c : std::initializer_list<const TControl*>{
           &form.lblRegTp, &form.cbbRegTp, &form.cbbRegDt, &form.lblRegDt, &form.cbbRegSnd, &form.lblRegSnd,
           &form.lblHeartDt, &form.edtHeartDt, &form.rzchckbxHeartDtHex, &form.cbbHeartSnd, &form.lblHeartSnd,
           &form.rzchckbxSOCKIND, &form.rzchckbxRegDtHex}) {
    EXPECT_TRUE(c->Visible()) << c->Name();
  }
  EXPECT_FALSE(form.edtUdcId.Visible());
  EXPECT_FALSE(form.lblUdcId.Visible());
  EXPECT_EQ(form.cbbRegDt.Hint(), "");
  // Leaving UDC enables every control of the form again, including the ones UDC disabled.
  for (const TControl* c : form.Controls()) EXPECT_TRUE(c->Enabled()) << c->Name();
  // Values stay as UDC set them.
  EXPECT_TRUE(form.rzchckbxRegEn.Checked());
  EXPECT_TRUE(form.rzchckbxHeartEn.Checked());
  EXPECT_FALSE(form.rzchckbxSOCKIND.Checked());
  EXPECT_EQ(form.cbbHeartSnd.ItemIndex(), 0);
  EXPECT_EQ(form.cbbASL.ItemIndex(), 1);
}

// In NET mode, type 3 selects the cloud slot and shows the cloud code field with cloud captions
// and hints. Type 4 shows the Hex box and uses its own item text as the data caption. Type 1 makes
// the data read-only.
TEST_F(FormTest, RegistrationTypeCaptionsInNetAndHttpdMode) {
  ApplyWorkMode(form, "NET");
  // The slot is filled before the type is chosen, so selecting type 3 moves the data list to index
  // 3 and shows that text.
  form.SetRegDataSlot(3, "dev-0001");
  form.cbbRegTp.UserSelect(3);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 3);
  EXPECT_EQ(form.cbbRegDt.Text(), "dev-0001");
  EXPECT_FALSE(form.cbbRegDt.ReadOnly());
  EXPECT_TRUE(form.edtCloudPa.Visible());
  EXPECT_FALSE(form.rzchckbxRegDtHex.Visible());
  EXPECT_EQ(form.lblRegDt.Caption(), "lang_CloudIdPw");
  EXPECT_EQ(form.cbbRegDt.Hint(), "lang_lblCloudId");
  EXPECT_EQ(form.edtCloudPa.Hint(), "lang_lblCloudPa");

  form.cbbRegTp.UserSelect(4);
  EXPECT_FALSE(form.edtCloudPa.Visible());
  EXPECT_TRUE(form.rzchckbxRegDtHex.Visible());
  EXPECT_EQ(form.lblRegDt.Caption(), "lang_cbbRegTp4");  // the type's item text
  EXPECT_EQ(form.cbbRegDt.Hint(), "");
  EXPECT_EQ(form.edtCloudPa.Hint(), "");

  form.cbbRegTp.UserSelect(1);
  EXPECT_TRUE(form.cbbRegDt.ReadOnly());
  EXPECT_EQ(form.lblRegDt.Caption(), "lang_cbbRegTp1_IMEI");

  // HTTPD mode: the cloud captions, but no cloud code field and no Hex box.
  ApplyWorkMode(form, "HTTPD");
  form.cbbRegTp.UserSelect(3);
  EXPECT_FALSE(form.edtCloudPa.Visible());
  EXPECT_EQ(form.lblRegDt.Caption(), "lang_CloudIdPw");
  form.cbbRegTp.UserSelect(4);
  EXPECT_FALSE(form.rzchckbxRegDtHex.Visible());
}

// Ticking each box shows its group box and unticking hides it. Only visibility changes, so a value
// typed inside a group is kept.
TEST_F(FormTest, GroupBoxesFollowTheirBoxes) {
  const std::pair<TCheckBox*, TGroupBox*> pairs[] = {
      {&form.rzchckbxSktA, &form.rzgrpbxSktA},   {&form.rzchckbxSktB, &form.rzgrpbxSktB},
      {&form.rzchckbxHeartEn, &form.rzgrpbxHeart}, {&form.rzchckbxRegEn, &form.rzgrpbxReg},
      {&form.rzchckbxMore, &form.rzgrpbxMore},   {&form.rzchckbxSktC, &form.rzgrpbxSktC},
      {&form.rzchckbxSktD, &form.rzgrpbxSktD},
  };
  form.edtAddrC.SetText("10.0.0.1");
  for (auto [box, group] : pairs) {
    box->SetChecked(true);
    EXPECT_TRUE(group->Visible()) << box->Name();
    box->SetChecked(false);
    EXPECT_FALSE(group->Visible()) << box->Name();
  }
  EXPECT_EQ(form.edtAddrC.Text(), "10.0.0.1");  // hiding changes no value

  TCheckBox& stray = form.rzchckbxSOCKIND;
  // Tag 8 matches none of the pairs, so the shared click handler hides or shows no group.
  stray.SetTag(8);
  rzchckbxEnableClick(form, stray);  // a foreign tag does nothing
  for (auto [box, group] : pairs) EXPECT_FALSE(group->Visible()) << box->Name();
}

// Protocol item 1 (UDP) forces connection item 1 on the same socket and hides the choice. Item 0
// shows it again but leaves the forced value.
TEST_F(FormTest, UdpForcesTheLongConnectionAndHidesTheChoice) {
  form.cbbBSL.SetItemIndex(0);
  form.cbbProtocolB.UserSelect(1);
  EXPECT_EQ(form.cbbBSL.ItemIndex(), 1);
  EXPECT_FALSE(form.cbbBSL.Visible());
  form.cbbProtocolB.UserSelect(0);
  EXPECT_TRUE(form.cbbBSL.Visible());
  EXPECT_EQ(form.cbbBSL.ItemIndex(), 1);

  // The choice is hidden by hand first, to prove that a selection of -1 does not show it again.
  form.cbbBSL.SetVisible(false);
  form.cbbProtocolB.UserSelect(-1);  // no selection: nothing changes
  EXPECT_FALSE(form.cbbBSL.Visible());
  EXPECT_TRUE(form.cbbASL.Visible());  // only socket B was touched
}

TEST_F(FormTest, TheCommandPasswordIsConcealedUntilShown) {
  TEdit& password = form.lbledtCmdPw;
  EXPECT_TRUE(password.Concealed());
  EXPECT_FALSE(form.btnShowCmdPw.Checked());
  form.btnShowCmdPw.SetChecked(true);
  EXPECT_FALSE(password.Concealed());
  form.btnShowCmdPw.SetChecked(false);
  EXPECT_TRUE(password.Concealed());
  // Concealing changes how the text is shown, not the text.
  EXPECT_EQ(password.Text(), "harbor7key.nx");
  // UserEnterText returns true when the typed text is taken. The password edit accepts it while
  // concealed.
  EXPECT_TRUE(password.UserEnterText("typed-secret"));
  EXPECT_EQ(password.Text(), "typed-secret");
  // No other edit holds a secret.
  for (TControl* control : form.Controls()) {
    // The password edit is the only edit in the form that may be concealed.
    if (const auto* edit = dynamic_cast<TEdit*>(control); edit != nullptr && edit != &password) {
      EXPECT_FALSE(edit->Concealed()) << edit->Name();
    }
  }
}

// Toggling the Hex box turns the heartbeat text into hex digits of its bytes ("ABC" to 414243) or
// back again. Text that is not valid hex, or empty text, is left as it is.
TEST_F(FormTest, HeartbeatHexToggle) {
  struct Case {
    const char* before;
    bool tick;
    const char* after;
  };
  const Case cases[] = {
      {"ABC", true, "414243"},
      {"414243", false, "ABC"},
      {"4G1", false, "4G1"},  // not hex digits: left as it is
      {"", true, ""},
  };
  for (const Case& c : cases) {
    // The handler is detached while the starting state is set, so only the Toggle below runs the
    // conversion.
    form.rzchckbxHeartDtHex.OnClick = nullptr;
    form.rzchckbxHeartDtHex.SetChecked(!c.tick);
    form.rzchckbxHeartDtHex.OnClick = [this](TCheckBox& s) { rzchckbxHexClick(form, s); };
    form.edtHeartDt.SetText(c.before);
    form.rzchckbxHeartDtHex.Toggle();
    EXPECT_EQ(form.edtHeartDt.Text(), c.after) << c.before;
  }
}

// Type 4 holds the user data. Each toggle encodes its bytes as hex ("abc" to 616263) or decodes
// them back.
TEST_F(FormTest, RegistrationHexToggleConvertsTheUserData) {
  ApplyWorkMode(form, "NET");
  form.SetRegDataSlot(4, "abc");
  form.rzchckbxRegDtHex.Toggle();
  EXPECT_EQ(form.cbbRegDt.Text(), "616263");
  form.rzchckbxRegDtHex.Toggle();
  EXPECT_EQ(form.cbbRegDt.Text(), "abc");

  // Ticked by a program step while another type is shown: that type's data
  // and the shown slot stay; only the user data is converted.
  form.cbbRegTp.UserSelect(2);
  form.SetRegDataSlot(2, "1234");
  // SetChecked from code while type 2 is shown converts only slot 4. Slot 2 and the shown index
  // stay as they were.
  form.rzchckbxRegDtHex.SetChecked(true);
  EXPECT_EQ(form.RegDataSlot(4), "616263");
  EXPECT_EQ(form.RegDataSlot(2), "1234");
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 2);
}

// The wheel step goes to the page 0 area when the pointer is over it and that page is shown, and
// otherwise to the base area. A positive delta scrolls one line up (-1); a negative or zero delta
// scrolls one line down (1).
TEST_F(FormTest, WheelScrollsTheAreaUnderThePointer) {
  struct Case {
    bool inPara, paraShown, inBase;
    int delta;
    const TControl* area;
    int lines;
  };
  const Case cases[] = {
      {true, true, false, 120, &form.advscrlbxPara, -1},
      {true, true, true, -120, &form.advscrlbxPara, 1},  // page 0's area wins
      {true, false, true, -120, &form.advscrlbxBase, 1},  // unless its page is hidden
      {false, true, true, 120, &form.advscrlbxBase, -1},
      {false, true, true, 0, &form.advscrlbxBase, 1},
  };
  for (const Case& c : cases) {
    const auto step = ApplicationEvents1Message(form, c.inPara, c.paraShown, c.inBase, c.delta);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->Area, c.area);
    EXPECT_EQ(step->Lines, c.lines);
  }
  // With the pointer over neither area no step is returned, and the message goes its usual way.
  EXPECT_FALSE(ApplicationEvents1Message(form, false, true, false, 120).has_value());  // delivered as usual
  // The base area's own handler uses the same sign rule as the application-wide handler.
  EXPECT_EQ(advscrlbxBaseMouseWheel(-120), 1);
  EXPECT_EQ(advscrlbxBaseMouseWheel(120), -1);
}

}  // namespace
}  // namespace dtu::test
