// The store operations through which replies, Cfg.ini and reactions put
// values into the window.
#include "FormFixture.h"
#include "support/Gbk.h"
#include "form/Reactions.h"
#include "form/FormMapper.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

// NET and HTTPD count only as the whole value. SMS and UDC are found anywhere in it, and SMS wins
// when both appear. Lower case, extra characters or an empty value give 4, with no mode button
// checked.
TEST_F(FormTest, WorkModeWords) {
  const std::pair<const char*, int> cases[] = {
      {"NET", 0},   {"HTTPD", 1},  {"SMS", 2},   {"xxSMSyy", 2}, {"UDC", 3},    {"myUDC", 3},
      {"SMSUDC", 2}, {"net", 4},    {"NET ", 4},  {"HTTPDX", 4},  {"sms", 4},    {"", 4},
  };
  for (const auto& [value, mode] : cases) {
    // Each value starts from SMS, so a result of 4 also proves that the SMS button was unchecked.
    ApplyWorkMode(form, "SMS");
    ApplyWorkMode(form, value);
    EXPECT_EQ(form.CurrentWorkMode(), mode) << '"' << value << '"';
    const int checked = form.rbNetTran.Checked() + form.rbHttpd.Checked() + form.rbSmsTran.Checked() +
                        form.rbUdc.Checked();
    EXPECT_EQ(checked, mode == 4 ? 0 : 1) << value;
  }
}

// Applying the current mode again clears the buttons and selects it anew, so the switch repaints a
// banner that was changed outside it.
TEST_F(FormTest, WorkModeReappliedRunsTheSwitchAgain) {
  ApplyWorkMode(form, "HTTPD");
  form.imgWkMod.SetPictureName("stale");
  ApplyWorkMode(form, "HTTPD");  // cleared, then selected again
  EXPECT_EQ(form.imgWkMod.PictureName(), "HTTP_EN");
}

// Only upper-case ON and OFF change the box; any other word leaves it. The reaction runs twice
// even when nothing changes and three times when the state flips. Either way the group box, set
// out of step beforehand, ends up matching the box.
TEST_F(FormTest, OnOffWords) {
  struct Case {
    bool before;
    const char* value;
    bool after;
    int reactions;
  };
  const Case cases[] = {
      {false, "ON", true, 3}, {true, "ON", true, 2},  {true, "OFF", false, 3},
      {false, "OFF", false, 2}, {false, "on", false, 2}, {true, "off", true, 2}, {true, "", true, 2},
  };
  for (const Case& c : cases) {
    // The handler is detached while the starting state is set, so the count covers only what
    // ApplyOnOff runs.
    form.rzchckbxMore.OnClick = nullptr;
    form.rzchckbxMore.SetChecked(c.before);
    int reactions = 0;
    form.rzchckbxMore.OnClick = [&](TCheckBox& box) {
      ++reactions;
      form.rzgrpbxMore.SetVisible(box.Checked());
    };
    form.rzgrpbxMore.SetVisible(!c.before);  // out of step with the box
    ApplyOnOff(form.rzchckbxMore, c.value);
    EXPECT_EQ(form.rzchckbxMore.Checked(), c.after) << c.value;
    EXPECT_EQ(reactions, c.reactions) << c.value;
    EXPECT_EQ(form.rzgrpbxMore.Visible(), c.after) << c.value;  // follows even when unchanged
  }
}

// Item text is matched without regard to case: "get" selects item 0. A value that is no item of
// the list, such as PUT or a rate of 999, leaves no selection.
TEST_F(FormTest, ComboTextIgnoresLetterCase) {
  ApplyComboText(form.cbbHTPTP, "get");
  EXPECT_EQ(form.cbbHTPTP.ItemIndex(), 0);
  ApplyComboText(form.cbbHTPTP, "PUT");
  EXPECT_EQ(form.cbbHTPTP.ItemIndex(), -1);
  ApplyComboText(form.cbbOpenBaud, "115200");
  EXPECT_EQ(form.cbbOpenBaud.Text(), "115200");
  ApplyComboText(form.cbbOpenBaud, "999");
  EXPECT_EQ(form.cbbOpenBaud.ItemIndex(), -1);
}

// Tokens must match exactly. A lower-case token leaves the earlier selection. MEID and IMEI both
// select item 1.
TEST_F(FormTest, ListTokensSelectTheirItemExactly) {
  struct Case {
    TCmd cmd;
    TComboBox* list;
    int before;
    const char* value;
    int after;
  };
  const Case cases[] = {
      {TCmd::SOCKASL, &form.cbbASL, 1, "SHORT", 0},  {TCmd::SOCKDSL, &form.cbbDSL, 0, "LONG", 1},
      {TCmd::SOCKBSL, &form.cbbBSL, 0, "long", 0},   {TCmd::REGSND, &form.cbbRegSnd, 0, "DATA", 1},
      {TCmd::REGSND, &form.cbbRegSnd, 1, "LINK&DATA", 1}, {TCmd::HEARTSND, &form.cbbHeartSnd, 0, "COM", 1},
      {TCmd::HEARTSND, &form.cbbHeartSnd, 1, "NET", 0},   {TCmd::HEARTSND, &form.cbbHeartSnd, 1, "net", 1},
      {TCmd::REGTP, &form.cbbRegTp, 4, "ICCID", 0},  {TCmd::REGTP, &form.cbbRegTp, 4, "MEID", 1},
      {TCmd::REGTP, &form.cbbRegTp, 4, "IMEI", 1},   {TCmd::REGTP, &form.cbbRegTp, 0, "D2DID", 2},
      {TCmd::REGTP, &form.cbbRegTp, 0, "CLOUD", 3},  {TCmd::REGTP, &form.cbbRegTp, 0, "USER", 4},
      {TCmd::REGTP, &form.cbbRegTp, 2, "user", 2},
  };
  for (const Case& c : cases) {
    c.list->SetItemIndex(c.before);
    ApplyComboToken(form, c.cmd, *c.list, c.value);
    EXPECT_EQ(c.list->ItemIndex(), c.after) << CmdName(c.cmd) << " " << c.value;
  }
}

TEST_F(FormTest, RegistrationTypeTokenAlwaysRunsTheTypeReaction) {
  ApplyWorkMode(form, "NET");
  form.cbbRegDt.SetItemIndex(0);  // out of step with the type
  // An unknown token falls back to item 4. The type reaction always runs, so the data list follows
  // to index 4 and the Hex box is shown.
  ApplyComboToken(form, TCmd::REGTP, form.cbbRegTp, "XYZ");
  EXPECT_EQ(form.cbbRegTp.ItemIndex(), 4);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 4);
  EXPECT_TRUE(form.rzchckbxRegDtHex.Visible());

  // Selecting through a token runs no list reaction of its own.
  form.cbbProtocolA.SetItemIndex(1);
  form.cbbASL.SetVisible(true);
  ApplyComboToken(form, TCmd::SOCKASL, form.cbbASL, "SHORT");
  EXPECT_TRUE(form.cbbASL.Visible());
}

TEST_F(FormTest, RegistrationDataGoesToItsSlotAndKeepsTheSelection) {
  // ICCID writes slot 0, MEID and IMEI share slot 1, REGID writes slot 2 and REGDT slot 4. None of
  // them moves the shown index away from 2.
  const std::tuple<TCmd, const char*, int> cases[] = {
      {TCmd::ICCID, "89860012345678901234", 0}, {TCmd::MEID, "A1000012345678", 1},
      {TCmd::IMEI, "861234567890123", 1},       {TCmd::REGID, "0042", 2},
      {TCmd::REGDT, "31323334", 4},
  };
  for (const auto& [cmd, value, slot] : cases) {
    form.cbbRegDt.SetItemIndex(2);
    ApplyComboToken(form, cmd, form.cbbRegDt, value);
    EXPECT_EQ(form.RegDataSlot(slot), value) << CmdName(cmd);
    EXPECT_EQ(form.cbbRegDt.ItemIndex(), 2) << CmdName(cmd);
  }
  // REGID wrote slot 2, which is the one shown, so its value is the visible text.
  EXPECT_EQ(form.cbbRegDt.Text(), "0042");  // the written slot is the shown one
  ApplyToForm(form, TCmd::ID, "12345678901");
  EXPECT_EQ(form.edtUdcId.Text(), "12345678901");
}

// CLOUD splits at the comma: the id goes to slot 3 and the code to the cloud code field. One
// field, three fields or an empty value leave both as the last valid value set them.
TEST_F(FormTest, CloudValueNeedsExactlyTwoFields) {
  ApplyComboToken(form, TCmd::CLOUD, form.cbbRegDt, "00000000000000000001,00001234");
  EXPECT_EQ(form.RegDataSlot(3), "00000000000000000001");
  EXPECT_EQ(form.edtCloudPa.Text(), "00001234");
  for (const char* value : {"onlyone", "a,b,c", ""}) {
    ApplyComboToken(form, TCmd::CLOUD, form.cbbRegDt, value);
    EXPECT_EQ(form.RegDataSlot(3), "00000000000000000001") << value;
    EXPECT_EQ(form.edtCloudPa.Text(), "00001234") << value;
  }
}

TEST_F(FormTest, SerialLineValueNeedsFiveFields) {
  // Exactly five comma-separated fields fill rate, data bits, stop bits, parity and flow, with
  // parity and flow shown in upper case ("even" to EVEN). Any other count changes nothing.
  ApplyListValue(form, TCmd::UART, "9600,7,2,even,rs485");
  EXPECT_EQ(form.cbbBaud.Text(), "9600");
  EXPECT_EQ(form.cbbD.Text(), "7");
  EXPECT_EQ(form.cbbS.Text(), "2");
  EXPECT_EQ(form.cbbP.Text(), "EVEN");
  EXPECT_EQ(form.cbbFlow.Text(), "RS485");

  ApplyListValue(form, TCmd::UART, "115200,8,1,NONE");  // four fields: nothing
  EXPECT_EQ(form.cbbBaud.Text(), "9600");
  EXPECT_EQ(form.cbbFlow.Text(), "RS485");

  ApplyListValue(form, TCmd::UART, "115200,8,1,NONE,NFC");
  EXPECT_EQ(form.cbbBaud.Text(), "115200");
  EXPECT_EQ(form.cbbP.Text(), "NONE");
  EXPECT_EQ(form.cbbFlow.Text(), "NFC");

  // A rate the list does not hold leaves the rate list with no selection.
  ApplyListValue(form, TCmd::UART, "999,8,1,NONE,NFC");  // no such rate: no selection
  EXPECT_EQ(form.cbbBaud.ItemIndex(), -1);
}

TEST_F(FormTest, ApnIsKeptWholeAndServerNeedsTwoFields) {
  // APN is one field, so its commas stay in the text.
  ApplyToForm(form, TCmd::APN, "CMIOT,user,secret");
  EXPECT_EQ(form.lbledtApn.Text(), "CMIOT,user,secret");

  ApplyListValue(form, TCmd::HTPSV, "example.org,8080");
  EXPECT_EQ(form.edtHTPSVIP.Text(), "example.org");
  EXPECT_EQ(form.edtHTPSVPort.Text(), "8080");
  // HTPSV needs exactly two fields, so three leave the previous server address.
  ApplyListValue(form, TCmd::HTPSV, "example.net,80,1");
  EXPECT_EQ(form.edtHTPSVIP.Text(), "example.org");

  ApplyListValue(form, TCmd::SOCKA, "UDP,1.2.3.4,80");  // not a list value
  EXPECT_EQ(form.edtAddrA.Text(), "");
}

// A socket value of protocol, address and port fills only its own socket and then runs that
// socket's protocol reaction. UDP forces LONG (index 1) and hides the choice. Lower-case "tcp" is
// shown as TCP and makes the choice visible again, keeping index 1.
TEST_F(FormTest, SocketValueFillsItsSocketAndRunsTheProtocolReaction) {
  form.cbbDSL.SetItemIndex(0);
  ApplySocket(form, TCmd::SOCKD, "UDP,1.2.3.4,8000");
  EXPECT_EQ(form.cbbProtocolD.Text(), "UDP");
  EXPECT_EQ(form.edtAddrD.Text(), "1.2.3.4");
  EXPECT_EQ(form.edtPortD.Text(), "8000");
  EXPECT_EQ(form.cbbDSL.ItemIndex(), 1);
  EXPECT_FALSE(form.cbbDSL.Visible());
  EXPECT_EQ(form.edtAddrA.Text(), "");

  // The connection type read afterwards says SHORT; the protocol reaction
  // that follows it forces LONG again.
  ApplyComboToken(form, TCmd::SOCKDSL, form.cbbDSL, "SHORT");
  cbbProtocolChange(form, form.cbbProtocolD);
  EXPECT_EQ(form.cbbDSL.ItemIndex(), 1);

  ApplySocket(form, TCmd::SOCKD, "tcp,example.org,502");
  EXPECT_EQ(form.cbbProtocolD.Text(), "TCP");
  EXPECT_TRUE(form.cbbDSL.Visible());
  EXPECT_EQ(form.cbbDSL.ItemIndex(), 1);

  // A value with two fields, four fields or none leaves the address and port as they were.
  for (const char* value : {"TCP,example.org", "TCP,a,1,2", ""}) {
    ApplySocket(form, TCmd::SOCKD, value);
    EXPECT_EQ(form.edtAddrD.Text(), "example.org") << value;
    EXPECT_EQ(form.edtPortD.Text(), "502") << value;
  }
  ApplySocket(form, TCmd::SOCKDSL, "UDP,9.9.9.9,1");  // not a socket address command
  EXPECT_EQ(form.edtAddrD.Text(), "example.org");
}

// Kind 1 relabels type item 1 as MEID and makes MEID the identity command. Kinds 2 and 3 use IMEI.
// Kind 1 appears again after kind 2 to show that the label switches back.
TEST_F(FormTest, HardwareFamilies) {
  struct Case {
    THdVerSign sign;
    const char* item1;
    TCmd identity;
    bool warned;
  };
  const Case cases[] = {
      {THdVerSign::HdKind1, "lang_cbbRegTp1_MEID", TCmd::MEID, false},
      {THdVerSign::HdKind2, "lang_cbbRegTp1_IMEI", TCmd::IMEI, false},
      {THdVerSign::HdKind1, "lang_cbbRegTp1_MEID", TCmd::MEID, false},
      {THdVerSign::HdKind3, "lang_cbbRegTp1_IMEI", TCmd::IMEI, false},
      {THdVerSign::HdUnknown, "lang_cbbRegTp1_IMEI", TCmd::IMEI, true},  // item and identity kept
  };
  form.cbbRegTp.SetItemIndex(1);
  for (const Case& c : cases) {
    log.Lines.clear();
    ApplyHardwareSign(form, c.sign);
    EXPECT_EQ(form.Family().HardwareSign, c.sign);
    EXPECT_EQ(form.cbbRegTp.ItemText(1), c.item1);
    EXPECT_EQ(form.Family().IdentityCmd, c.identity);
    // A change of family never moves the selected registration type away from 1.
    EXPECT_EQ(form.cbbRegTp.ItemIndex(), 1);
    ASSERT_EQ(log.Lines.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(log.Lines[0].Kind, 'E');
      EXPECT_EQ(log.Lines[0].Text, "info_PlsUpFw");
    }
  }
  // A value outside the enum belongs to no family and leaves the label and identity from before.
  ApplyHardwareSign(form, static_cast<THdVerSign>(255));  // no family: nothing more
  EXPECT_EQ(form.cbbRegTp.ItemText(1), "lang_cbbRegTp1_IMEI");
  EXPECT_EQ(form.Family().IdentityCmd, TCmd::IMEI);
}

// A GBK-encoded value is stored exactly as given, both in an edit and in the user data slot
// through REGDT.
TEST_F(FormTest, GbkValuesAreStoredByteForByte) {
  const std::string message = Gbk("欢迎使用");
  ApplyEditText(form.lbledtStMsg, message);
  EXPECT_EQ(form.lbledtStMsg.Text(), message);
  ApplyComboToken(form, TCmd::REGDT, form.cbbRegDt, message);
  EXPECT_EQ(form.RegDataSlot(4), message);
}

}  // namespace
}  // namespace dtu::test
