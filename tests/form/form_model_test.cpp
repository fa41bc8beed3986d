// The main window's controls: their initial state, lookup by name, and the
// reaction convention of the control kinds.
#include <set>

#include "FormFixture.h"
#include "support/Gbk.h"
#include "form/FormMapper.h"
#include "vocab/ParameterTable.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

// Walks every control the form lists, so a control that starts hidden must be named in the set.
// Every control, hidden or not, must start enabled.
TEST_F(FormTest, ExactlyTheLayoutsHiddenControlsStartHidden) {
  // A name in this set that matches no control is never looked up, so it does not fail the test.
  const std::set<std::string> hidden = {
      // hidden in the layout
      "rbNetTran", "rbSmsTran", "rbUdc", "cbbFlow", "lblFlow", "cbbOpenFlow", "lblOpenFlow", "btnFwUp",
      "btnFwUpOpt", "btnCNUM", "rzpbWhile", "edtDialogHex", "rztlbrSendTpye", "mni_Lang", "mni_Help", "imgGIF",
      // following their box or the registration type
      "rzgrpbxMore", "edtCloudPa", "rzchckbxRegDtHex", "edtUdcId", "lblUdcId"};
  for (const TControl* c : form.Controls()) {
    EXPECT_EQ(c->Visible(), !hidden.contains(c->Name())) << c->Name();
    EXPECT_TRUE(c->Enabled()) << c->Name();
  }
}

TEST_F(FormTest, InitialTicks) {
  const std::pair<const char*, bool> ticks[] = {
      {"rzchckbxSktA", true},     {"rzchckbxSktB", true},   {"rzchckbxSktC", true},
      {"rzchckbxSktD", true},     {"rzchckbxHeartEn", true}, {"rzchckbxRegEn", true},
      {"rzchckbxMore", false},    {"rzchckbxSOCKIND", false}, {"rzchckbxHeartDtHex", false},
      {"rzchckbxRegDtHex", false}, {"rzchckbxHtpFlt", true}, {"rzchckbxSMSFLT", true},
      {"rzchckbxSMSPH", false},   {"rzchckbxRFC", false},   {"rzchckbxE", true},
  };
  for (const auto& [name, ticked] : ticks) {
    const auto* box = form.Find<TCheckBox>(name);
    // ASSERT rather than EXPECT: a name that is missing, or that is not a checkbox, ends the test
    // before the null pointer is dereferenced on the next line.
    ASSERT_NE(box, nullptr) << name;
    EXPECT_EQ(box->Checked(), ticked) << name;
  }
  EXPECT_EQ(form.CurrentWorkMode(), 4);  // the loader and FormCreate select the mode
  // The Ctrl+Enter send item starts ticked and the Enter one does not, in line with actSend's
  // Ctrl+Enter shortcut checked in InitialTextsAndLimits.
  EXPECT_TRUE(form.mniCtrlEnter.Checked());
  EXPECT_FALSE(form.mniEnter.Checked());
  EXPECT_FALSE(form.mniAutoCR.Checked());
  EXPECT_TRUE(form.mniOverRestart.Checked());
  EXPECT_FALSE(form.ShowDataStream.Checked());
}

TEST_F(FormTest, InitialListsAndSelections) {
  struct Case {
    const char* name;
    int count;
    int index;
    const char* shown;
  };
  // An index of -1 goes with an empty shown text. cbbOpenBaud holds 13 items but shows nothing,
  // while cbbBaud, with the same 13 items, shows item 10, 115200.
  const Case cases[] = {
      {"cbbOpenCom", 1, -1, ""},    {"cbbOpenBaud", 13, -1, ""}, {"cbbOpenP", 3, 0, "NONE"},
      {"cbbOpenD", 2, -1, ""},      {"cbbOpenS", 2, -1, ""},     {"cbbOpenFlow", 2, -1, ""},
      {"cbbProtocolA", 2, 0, "TCP"}, {"cbbProtocolD", 2, 0, "TCP"}, {"cbbASL", 2, 1, "lang_cbbASL1"},
      {"cbbDSL", 2, 1, "lang_cbbASL1"}, {"cbbHeartSnd", 2, 0, "lang_cbbHeartSnd0"},
      {"cbbRegSnd", 2, 0, "lang_cbbRegSnd0"}, {"cbbRegTp", 5, 4, "lang_cbbRegTp4"},
      {"cbbHTPTP", 2, 1, "POST"},   {"cbbBaud", 13, 10, "115200"}, {"cbbD", 2, 1, "8"},
      {"cbbS", 2, 0, "1"},          {"cbbP", 3, 0, "NONE"},      {"cbbFlow", 2, 0, "NFC"},
  };
  for (const Case& c : cases) {
    const auto* list = form.Find<TComboBox>(c.name);
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_EQ(list->ItemCount(), c.count) << c.name;
    EXPECT_EQ(list->ItemIndex(), c.index) << c.name;
    EXPECT_EQ(list->Text(), c.shown) << c.name;
  }
  // HdKind3 at start: item 1 is the IMEI text.
  EXPECT_EQ(form.cbbRegTp.ItemText(1), "lang_cbbRegTp1_IMEI");
  // RegDataSlots: the registration ID "1111" in slot 2; the user data slot shown.
  EXPECT_EQ(form.cbbRegDt.Items(), (std::vector<std::string>{"", "", "1111", "", ""}));
  // The shown slot follows cbbRegTp's index 4; the reaction test below shows that a user choosing
  // type 3 moves it to slot 3.
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 4);
  // The vectors are compared in order, so both baud lists must hold the same items in the same
  // sequence.
  EXPECT_EQ(form.cbbOpenBaud.Items(), form.cbbBaud.Items());
}

TEST_F(FormTest, InitialTextsAndLimits) {
  const std::pair<const char*, std::string> texts[] = {
      {"edtSockATo", "5"},     {"edtSockDTo", "5"},      {"edtHeartTm", "30"},   {"edtHeartDt", ""},
      {"edtHtpTo", "10"},      {"edtHTPSVIP", std::string(kDefaultHttpHost)}, {"edtHTPSVPort", "80"},
      {"edtDSTNUM", "10086"},  {"edtUARTFT", "50"},      {"edtUARTFL", "1024"},
      {"lbledtCmdPw", "harbor7key.nx"}, {"lbledtStMsg", ""}, {"lbledtApn", "CMNET,,"}, {"RzEdit1", "86"},
      {"edtReTelNum", ""},     {"edtUdcId", ""},         {"edtCloudPa", ""},
  };
  for (const auto& [name, text] : texts) {
    const auto* edit = form.Find<TEdit>(name);
    ASSERT_NE(edit, nullptr) << name;
    EXPECT_EQ(edit->Text(), text) << name;
  }
  // The limit applies only to user entries; UserEntriesRespectLimitsAndReadOnly shows nine typed
  // characters cut to eight.
  EXPECT_EQ(form.edtCloudPa.MaxLength(), 8);
  EXPECT_EQ(form.btnOpenClose.Tag(), 1);
  // Tag 0 is the start value, different from the 2 and 1 that the Sms and AtCmd send-type items
  // set later.
  EXPECT_EQ(form.btnSendTpye.Tag(), 0);
  EXPECT_EQ(form.actSend.ShortCut(), TShortCut::CtrlEnter);
  EXPECT_EQ(form.actCR.ShortCut(), TShortCut::Enter);
  // The caption is held as GBK bytes, so the expected text goes through Gbk instead of being
  // compared with the UTF-8 literal.
  EXPECT_EQ(form.N1.Caption(), Gbk("帮助"));
}

// The parameter table's defaults describe the window as it starts: applying
// them through the store operations changes nothing but the group boxes
// whose layout tick differs from the parameter default.
TEST_F(FormTest, ParameterDefaultsMatchTheInitialWindow) {
  const auto before = DumpState(form);
  // The work mode is chosen by the creation sequence, not by the window's start.
  for (const TParameter& p : ParameterTable())
    if (p.Form != TWireForm::WorkMode) ApplyToForm(form, p.Cmd, p.Default);
  // Not const, because the expected differences are overwritten below before the whole snapshots
  // are compared.
  auto after = DumpState(form);
  // These four parameters default to unticked while the layout ticks them, so applying the
  // defaults clears them.
  for (const char* name : {"rzchckbxSktB", "rzchckbxSktC", "rzchckbxSktD", "rzchckbxRegEn"}) {
    EXPECT_FALSE(form.Find<TCheckBox>(name)->Checked()) << name;
  }
  // Clearing a tick runs its click reaction, so each matching group box is hidden as well.
  for (const char* name : {"rzgrpbxSktB", "rzgrpbxSktC", "rzgrpbxSktD", "rzgrpbxReg"}) {
    EXPECT_FALSE(form.FindControl(name)->Visible()) << name;
  }
  // Copying these eight entries back from before leaves every other entry to the final equality
  // check, so any further change fails the test.
  for (const char* name : {"rzchckbxSktB", "rzchckbxSktC", "rzchckbxSktD", "rzchckbxRegEn", "rzgrpbxSktB",
                           "rzgrpbxSktC", "rzgrpbxSktD", "rzgrpbxReg"}) {
    // before is const, so at is used; it also throws if the first snapshot lacks the name.
    after[name] = before.at(name);
  }
  EXPECT_EQ(after, before);
}

TEST_F(FormTest, EveryControlIsFoundByItsOwnName) {
  std::set<std::string> names;
  for (TControl* c : form.Controls()) {
    EXPECT_FALSE(c->Name().empty());
    // insert reports false in second when the name is already present, which flags a duplicate.
    EXPECT_TRUE(names.insert(c->Name()).second) << "duplicate " << c->Name();
    EXPECT_EQ(form.FindControl(c->Name()), c);
  }
  EXPECT_EQ(form.Find<TCheckBox>("rzchckbxSktA"), &form.rzchckbxSktA);
  // Lookup checks the type as well as the name: a checkbox's name asked for as a combo box gives
  // nullptr.
  EXPECT_EQ(form.Find<TComboBox>("rzchckbxSktA"), nullptr);
  EXPECT_EQ(form.FindControl("rzchckbxSktE"), nullptr);

  // Every control the parameter table names exists, as the type its form needs.
  for (const TParameter& p : ParameterTable()) {
    for (std::string_view name : p.Controls) {
      // Empty entries in a parameter's Controls are skipped rather than looked up.
      if (!name.empty()) {
        EXPECT_NE(form.FindControl(name), nullptr) << name;
      }
    }
    // Each wire form has its own lookup by command, and each must resolve the parameter to a
    // control of the kind that form reads and writes.
    if (p.Form == TWireForm::HexData) {
      EXPECT_NE(HexBox(form, p.Cmd), nullptr) << p.HexFlag;
    }
    if (p.Form == TWireForm::OnOff) {
      EXPECT_NE(OnOffBox(form, p.Cmd), nullptr) << p.Controls[0];
    }
    if (p.Form == TWireForm::Text) {
      EXPECT_NE(TextEdit(form, p.Cmd), nullptr) << p.Controls[0];
    }
    // The ItemText and ItemToken forms both read and write a choice list.
    if (p.Form == TWireForm::ItemText || p.Form == TWireForm::ItemToken) {
      EXPECT_NE(ChoiceList(form, p.Cmd), nullptr) << p.Controls[0];
    }
  }
  for (const TWindowSetting& s : WindowSettings()) EXPECT_NE(form.Find<TCheckBox>(s.Control), nullptr);
}

TEST_F(FormTest, MenusKeepTheirItemsInOrderWithSeparators) {
  // ASSERT here, because the next line indexes into these items.
  ASSERT_EQ(form.mm1.Items().size(), 4u);
  EXPECT_EQ(form.mm1.ItemAt(2), &form.mni_Help);
  EXPECT_EQ(form.mni_Help.ItemAt(2), &form.mni_Up);
  EXPECT_TRUE(form.pmSend.ItemAt(2)->IsSeparator());
  EXPECT_EQ(form.pmSend.ItemAt(3), &form.mniAutoCR);
  EXPECT_TRUE(form.pmCls.ItemAt(3)->IsSeparator());
  // ItemAt past the last item gives nullptr, so pmCls holds no more than five items.
  EXPECT_EQ(form.pmCls.ItemAt(5), nullptr);
}

// ---- The reaction convention of the control kinds ----

TEST_F(FormTest, ProgramSelectionRunsNoReactionAndUserSelectionDoes) {
  // SetItemIndex is a program step; the later check shows cbbRegDt still at slot 4, so no reaction
  // ran.
  form.cbbRegTp.SetItemIndex(3);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 4);  // cbbRegTpChange did not run
  form.cbbRegTp.UserSelect(3);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 3);
  EXPECT_EQ(form.lblRegDt.Caption(), "lang_CloudIdPw");

  form.cbbProtocolB.SetItemIndex(1);
  EXPECT_TRUE(form.cbbBSL.Visible());
  form.cbbProtocolB.UserSelect(1);
  EXPECT_FALSE(form.cbbBSL.Visible());

  // An out-of-range index does not keep the old selection, POST at 1; it clears the selection and
  // the shown text.
  form.cbbHTPTP.SetItemIndex(7);  // outside the list: no selection
  EXPECT_EQ(form.cbbHTPTP.ItemIndex(), -1);
  EXPECT_EQ(form.cbbHTPTP.Text(), "");
}

TEST_F(FormTest, TickChangesRunTheClickReactionWhoeverMadeThem) {
  form.rzchckbxSktC.SetChecked(false);  // a program step
  EXPECT_FALSE(form.rzgrpbxSktC.Visible());
  form.rzchckbxSktC.Toggle();  // the user's click
  EXPECT_TRUE(form.rzgrpbxSktC.Visible());

  // Setting the tick it already has is no change: no reaction.
  form.rzgrpbxSktC.SetVisible(false);
  form.rzchckbxSktC.SetChecked(true);
  EXPECT_FALSE(form.rzgrpbxSktC.Visible());
}

TEST_F(FormTest, SelectingARadioButtonClearsItsGroupAndRunsTheSwitchOnce) {
  int switches = 0;
  // The page control reports one change per switch, so the counter counts switches.
  form.rzpgcntrlPara.Subscribe([&](TAspect) { ++switches; });
  form.rbSmsTran.SetChecked(true);
  EXPECT_EQ(switches, 1);
  form.rbHttpd.SetChecked(true);
  EXPECT_EQ(switches, 2);
  EXPECT_FALSE(form.rbSmsTran.Checked());
  // Selecting rbHttpd gives work mode 1.
  EXPECT_EQ(form.CurrentWorkMode(), 1);

  // Selecting the selected button and clearing a button run nothing.
  form.imgWkMod.SetPictureName("unchanged");
  form.rbHttpd.SetChecked(true);
  form.rbSmsTran.SetChecked(false);
  EXPECT_EQ(form.imgWkMod.PictureName(), "unchanged");
  form.rbHttpd.SetChecked(false);
  // With the button cleared, CurrentWorkMode reads 4, the same as at start, yet the picture shows
  // that no reaction ran.
  EXPECT_EQ(form.CurrentWorkMode(), 4);
  EXPECT_EQ(form.imgWkMod.PictureName(), "unchanged");
}

TEST_F(FormTest, ObserversHearEachRealChangeOnce) {
  std::vector<TAspect> heard;
  // Subscribe returns an id that Unsubscribe later uses to stop this observer.
  const int id = form.edtAddrA.Subscribe([&](TAspect a) { heard.push_back(a); });
  form.edtAddrA.SetText("1.2.3.4");
  // The same text a second time is no change, so it adds no Text event.
  form.edtAddrA.SetText("1.2.3.4");
  form.edtAddrA.SetVisible(false);
  form.edtAddrA.SetCaption("");  // no change
  EXPECT_EQ(heard, (std::vector<TAspect>{TAspect::Text, TAspect::Visible}));
  form.edtAddrA.Unsubscribe(id);
  form.edtAddrA.SetText("x");
  EXPECT_EQ(heard.size(), 2u);

  std::vector<TAspect> listHeard;
  form.cbbRegTp.Subscribe([&](TAspect a) { listHeard.push_back(a); });
  // Changing an item's text and the index each report their own aspect once: Items, then
  // ItemIndex.
  form.cbbRegTp.SetItemText(1, "MEID");
  form.cbbRegTp.SetItemIndex(1);
  EXPECT_EQ(listHeard, (std::vector<TAspect>{TAspect::Items, TAspect::ItemIndex}));
}

TEST_F(FormTest, UserEntriesRespectLimitsAndReadOnly) {
  // A user entry longer than MaxLength is cut to eight characters and still accepted, so it
  // returns true.
  EXPECT_TRUE(form.edtCloudPa.UserEnterText("123456789"));
  EXPECT_EQ(form.edtCloudPa.Text(), "12345678");
  // Eight characters, not eight bytes, of GBK text.
  form.edtCloudPa.UserEnterText(Gbk("设备编号和通讯密码"));
  EXPECT_EQ(form.edtCloudPa.Text(), Gbk("设备编号和通讯密"));
  // A program step's text is taken whole.
  form.edtCloudPa.SetText("1234567890");
  EXPECT_EQ(form.edtCloudPa.Text(), "1234567890");

  form.edtUARTFT.SetReadOnly(true);
  // A read-only edit refuses the entry, returns false and keeps its text, 50.
  EXPECT_FALSE(form.edtUARTFT.UserEnterText("99"));
  EXPECT_EQ(form.edtUARTFT.Text(), "50");

  // The data list writes the shown slot, except for the module's own values.
  EXPECT_TRUE(form.cbbRegDt.UserEnterText("user data"));
  EXPECT_EQ(form.RegDataSlot(4), "user data");
  // Choosing type 0 shows slot 0, which the module fills itself, so the list becomes read-only and
  // slot 0 stays empty.
  form.cbbRegTp.UserSelect(0);
  EXPECT_TRUE(form.cbbRegDt.ReadOnly());
  EXPECT_FALSE(form.cbbRegDt.UserEnterText("typed"));
  EXPECT_EQ(form.RegDataSlot(0), "");
  // cbbBaud accepts no typed text and returns false.
  EXPECT_FALSE(form.cbbBaud.UserEnterText("999"));  // not an editable list
}

TEST_F(FormTest, MenuItemsReactOnlyToClicks) {
  int clicks = 0;
  form.ShowDataStream.OnClick = [&](TMenuItem&) { ++clicks; };
  // SetChecked does not call OnClick, so the counter stays at 0.
  form.ShowDataStream.SetChecked(true);
  EXPECT_EQ(clicks, 0);
  // The tick goes from true to false before OnClick runs, so the handler sees the new state.
  form.ShowDataStream.Click();  // toggles itself, then reacts
  EXPECT_FALSE(form.ShowDataStream.Checked());
  EXPECT_EQ(clicks, 1);

  form.mni_Cn.SetChecked(true);
  // Ticking mni_En clears mni_Cn, as the two are radio items of one group.
  form.mni_En.SetChecked(true);  // radio items of one group
  EXPECT_FALSE(form.mni_Cn.Checked());
}

TEST_F(FormTest, SendKeyChoiceSwapsTheShortCuts) {
  form.mniEnter.SetCaption("Enter key to send");
  // The Enter item's click swaps the two shortcuts, moves the tick between the two send-key items
  // and copies its caption into btnSend's hint.
  form.mniEnter.Click();
  EXPECT_EQ(form.actSend.ShortCut(), TShortCut::Enter);
  EXPECT_EQ(form.actCR.ShortCut(), TShortCut::CtrlEnter);
  EXPECT_TRUE(form.mniEnter.Checked());
  EXPECT_FALSE(form.mniCtrlEnter.Checked());
  EXPECT_EQ(form.btnSend.Hint(), "Enter key to send");
  EXPECT_FALSE(form.mniAutoCR.Checked());

  form.mniCtrlEnter.Click();
  EXPECT_EQ(form.actSend.ShortCut(), TShortCut::CtrlEnter);
  EXPECT_EQ(form.actCR.ShortCut(), TShortCut::Enter);

  // AutoCR's click changes only its own tick; the send-key items and the shortcuts stay as they
  // were.
  form.mniAutoCR.Click();  // only its own tick
  EXPECT_TRUE(form.mniAutoCR.Checked());
  EXPECT_TRUE(form.mniCtrlEnter.Checked());
}

TEST_F(FormTest, SendTypeChoiceShowsTheNumberBarForSms) {
  // The Sms item sets the tag to 2, puts its caption on the button and shows the number bar; the
  // AtCmd item sets the tag to 1 and hides the bar again.
  form.mniSms.Click();
  EXPECT_EQ(form.btnSendTpye.Tag(), 2);
  EXPECT_EQ(form.btnSendTpye.Caption(), "lang_pmSendType1");
  EXPECT_TRUE(form.rztlbrSendTpye.Visible());
  form.mniAtCmd.Click();
  EXPECT_EQ(form.btnSendTpye.Tag(), 1);
  EXPECT_FALSE(form.rztlbrSendTpye.Visible());
}

}  // namespace
}  // namespace dtu::test
