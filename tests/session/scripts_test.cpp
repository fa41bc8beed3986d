// The command buttons, the query script and the set script per work mode.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

using Lines = std::vector<std::string>;

// Builds one query line per name, in the order given, so "E" becomes "AT+E?\r\n".
Lines Queries(std::initializer_list<const char*> names) {
  Lines lines;
  for (const char* name : names) lines.push_back(std::string("AT+") + name + "?\r\n");
  return lines;
}

// "NAME=value" pairs as set lines.
Lines Sets(std::initializer_list<std::string> bodies) {
  Lines lines;
  // Each body already carries its "=value", so "UARTFT=50" becomes "AT+UARTFT=50\r\n".
  for (const std::string& body : bodies) lines.push_back("AT+" + body + "\r\n");
  return lines;
}

// The query script is a fixed list of 50 lines. The IMEI and MEID families differ only in the
// identity query.
TEST(QueryScript, FiftyLinesInTheirOrder) {
  const Lines expected = Queries({
      "E", "WKMOD", "CMDPW", "STMSG", "SN", "ICCID", "IMEI",
      "UART", "RFCEN", "UARTFT", "UARTFL", "APN", "SOCKA", "SOCKB", "SOCKAEN", "SOCKBEN", "SOCKASL", "SOCKBSL",
      "SOCKALK", "SOCKBLK", "SOCKATO", "SOCKBTO", "SOCKC", "SOCKD", "SOCKCEN", "SOCKDEN", "SOCKCSL", "SOCKDSL",
      "SOCKCLK", "SOCKDLK", "SOCKCTO", "SOCKDTO", "SOCKIND", "REGEN", "REGTP", "REGID", "REGDT", "REGSND",
      "CLOUD", "ID",
      "HEARTEN", "HEARTDT", "HEARTSND", "HEARTTM", "HTPTP", "HTPURL", "HTPSV", "HTPHD", "HTPTO", "HTPFLT"});
  // Checks the expected list itself first, so a mistyped name list fails here rather than in the
  // comparison below.
  ASSERT_EQ(expected.size(), 50u);
  TOrderList orders;
  QueueQueryScript(orders, TCmd::IMEI);
  EXPECT_EQ(orders.Entries(), expected);

  TOrderList meid;
  QueueQueryScript(meid, TCmd::MEID);
  Lines expectedMeid = expected;
  // Index 6 is the seventh name, "IMEI" in the list above. The MEID family swaps only that one
  // line.
  expectedMeid[6] = "AT+MEID?\r\n";
  EXPECT_EQ(meid.Entries(), expectedMeid);
}

// The ask-all button starts in ScriptQueryAll and sends only the version query. The full script is
// queued once the version answer arrives.
TEST_F(EngineTest, QueryAllAnsweredByVersionHoldsVersionThenScript) {
  // Routes the button's click through the fixture's DoClick, so Click() takes the same path as a
  // click in the window.
  form.btnAskAll.OnClick = [this](TButton& b) { DoClick(b); };
  form.btnAskAll.Click();
  EXPECT_EQ(engine.ScriptMode, ScriptQueryAll);
  dispatcher.Dispatch(Reply("VER", "V2.2.6"));
  // 51 is the version query kept at index 0 plus the 50 script lines.
  ASSERT_EQ(orders.OrderCount(), 51);
  EXPECT_EQ(orders.OrderAt(0), "AT+VER?\r\n");
  // The script's seventh line, index 6, moves to index 7 behind the version line. With this
  // version answer it is the IMEI query.
  EXPECT_EQ(orders.OrderAt(7), "AT+IMEI?\r\n");
}

// The set script, one case per work mode and per branch that changes its lines.
TEST_F(EngineTest, SetScriptPerMode) {
  using Setup = std::function<void(TFrm_Main&)>;
  // The serial block that closes every mode's script. The advanced-parameters case is the
  // exception, where it comes first. These values are what an untouched form gives.
  const Lines uart = Sets({"UART=115200,8,1,NONE,NFC", "UARTFT=50", "UARTFL=1024"});
  // Takes head by value, so each use appends to its own copy and the shared blocks stay as they
  // are.
  auto with = [](Lines head, const Lines& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // NET with socket A only, heartbeat on, registration off.
  const Setup netBasic = [](TFrm_Main& f) {
    ApplyWorkMode(f, "NET");
    f.rzchckbxSktB.SetChecked(false);
    f.rzchckbxSktC.SetChecked(false);
    f.rzchckbxSktD.SetChecked(false);
    f.rzchckbxRegEn.SetChecked(false);
    f.edtAddrA.SetText("a.example");
    f.edtPortA.SetText("5000");
    f.edtHeartDt.SetText("ping");
  };
  // 14 NET lines plus the 3 serial lines make the 17 checked after the loop. Unchecked sockets B
  // to D still send their ...EN=OFF lines.
  const Lines netBasicLines = with(
      Sets({"WKMOD=NET", "SOCKAEN=ON", "SOCKA=TCP,a.example,5000", "SOCKASL=LONG", "SOCKATO=5", "SOCKBEN=OFF",
            "SOCKCEN=OFF", "SOCKDEN=OFF", "HEARTEN=ON", "HEARTTM=30", "HEARTDT=70696E67", "HEARTSND=NET",
            "REGEN=OFF", "SOCKIND=OFF"}),
      uart);
  // One set-script case: a label for the trace, the form changes to make, and the full list of
  // lines QueueSetScript must queue.
  struct Case {
    const char* what;
    Setup setup;
    Lines expected;
  };
  // The HTTPD case sets only the mode, so its 7 lines show the form's defaults. Its 7 + 3 = 10
  // lines are checked after the loop.
  const Case cases[] = {
      {"HTTPD defaults", [](TFrm_Main& f) { ApplyWorkMode(f, "HTTPD"); },
       with(Sets({"WKMOD=HTTPD", "HTPTP=POST", "HTPURL=", "HTPSV=dtu.talvik-cloud.com,80", "HTPTO=10", "HTPHD=",
                  "HTPFLT=ON"}),
            uart)},
      {"NET, socket A, heartbeat", netBasic, netBasicLines},
      {"SMS",
       [](TFrm_Main& f) {
         ApplyWorkMode(f, "SMS");
         // SMSPH=ON appears last in the SMS block once this box is checked.
         f.rzchckbxSMSPH.SetChecked(true);
       },
       with(Sets({"WKMOD=SMS", "DSTNUM=10086", "SMSFLT=ON", "SMSPH=ON"}), uart)},
      {"no mode", [](TFrm_Main& f) { ApplyWorkMode(f, "none"); }, uart},
      {"advanced parameters",
       [](TFrm_Main& f) {
         // With no mode the script holds only the serial block. The advanced lines, with STMSG
         // taken from this edit, follow it.
         ApplyWorkMode(f, "none");
         f.rzchckbxMore.SetChecked(true);
         f.lbledtStMsg.SetText("hello");
       },
       with(uart, Sets({"RFCEN=OFF", "E=ON", "CMDPW=harbor7key.nx", "STMSG=hello", "APN=CMNET,,"}))},
      {"flow control is always NFC",
       [](TFrm_Main& f) {
         ApplyWorkMode(f, "none");
         // Flow index 1 still yields NFC in the UART line. Baud index 3 and parity index 2 give
         // 9600 and EVEN in this form's lists.
         f.cbbFlow.SetItemIndex(1);
         f.cbbBaud.SetItemIndex(3);
         f.cbbP.SetItemIndex(2);
       },
       Sets({"UART=9600,8,1,EVEN,NFC", "UARTFT=50", "UARTFL=1024"})},
      {"heartbeat data already hex, no sending list, short link, UDP B",
       [netBasic](TFrm_Main& f) {
         // Starts from the NET case above, so only the lines these changes touch differ from
         // netBasicLines.
         netBasic(f);
         f.rzchckbxHeartDtHex.SetChecked(true);  // converts ping to its digits
         // No selection (-1) drops the HEARTSND line entirely, and likewise SOCKASL at the next
         // line, rather than sending an empty value.
         f.cbbHeartSnd.SetItemIndex(-1);
         f.cbbASL.SetItemIndex(-1);
         f.rzchckbxSktB.SetChecked(true);
         // Choosing protocol 1 for socket B gives "SOCKB=UDP,,": its address and port edits are
         // empty, and the empty fields are still sent.
         f.cbbProtocolB.UserSelect(1);
         // An empty heartbeat time is still sent, as "HEARTTM=" with nothing after it.
         f.edtHeartTm.SetText("");
       },
       with(Sets({"WKMOD=NET", "SOCKAEN=ON", "SOCKA=TCP,a.example,5000", "SOCKATO=5", "SOCKBEN=ON", "SOCKB=UDP,,",
                  "SOCKBSL=LONG", "SOCKBTO=5", "SOCKCEN=OFF", "SOCKDEN=OFF", "HEARTEN=ON", "HEARTTM=",
                  "HEARTDT=70696E67", "REGEN=OFF", "SOCKIND=OFF"}),
            uart)},
  };
  // Each case gets its own log and form, so no setting from one case carries into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingLog freshLog;
    TFrm_Main fresh{freshLog};
    c.setup(fresh);
    TOrderList list;
    // The lines come from the settings read off the form together with the form's hardware family.
    QueueSetScript(list, SettingsFromForm(fresh), fresh.Family());
    EXPECT_EQ(list.Entries(), c.expected);
  }
  EXPECT_EQ(netBasicLines.size(), 17u);
  EXPECT_EQ(cases[0].expected.size(), 10u);
}

// Checks only the registration block: the lines from "AT+REGEN=ON" up to, but not including,
// "AT+SOCKIND=OFF".
TEST_F(EngineTest, SetScriptRegistrationBlock) {
  struct Case {
    const char* mode;
    int type;
    int send;
    bool hex;
    THdVerSign family;
    Lines expected;
  };
  // Type and send are combo indexes, where -1 means no selection. Family HdKind1 turns type 1 into
  // MEID. Type 3 sends no REGSND, and with the hex box off the slot-4 text goes out as hex digits.
  const Case cases[] = {
      {"NET", 0, 0, false, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGSND=LINK", "REGTP=ICCID"})},
      {"NET", 1, 1, false, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGSND=DATA", "REGTP=IMEI"})},
      {"NET", 1, 1, false, THdVerSign::HdKind1, Sets({"REGEN=ON", "REGSND=DATA", "REGTP=MEID"})},
      {"NET", 2, 2, false, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGSND=LINK&DATA", "REGTP=D2DID", "REGID=slot2"})},
      {"NET", 3, -1, false, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGTP=CLOUD", "CLOUD=slot3,pw"})},
      {"NET", 4, 0, false, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGSND=LINK", "REGTP=USER", "REGDT=736C6F7434"})},
      {"NET", 4, 0, true, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGSND=LINK", "REGTP=USER", "REGDT=slot4"})},
      {"NET", -1, 0, false, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGSND=LINK"})},
      // UDC forces the registration on and sending to LINK, and sends ID instead of a type.
      {"UDC", 4, 1, false, THdVerSign::HdKind3, Sets({"REGEN=ON", "REGSND=LINK", "ID=udc-7"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " type " + std::to_string(c.type));
    RecordingLog freshLog;
    TFrm_Main f{freshLog};
    ApplyHardwareSign(f, c.family);
    // The window offers two sending choices; the script also knows a third.
    if (c.send == 2) f.cbbRegSnd.SetItems({"link", "data", "link and data"});
    f.cbbRegSnd.SetItemIndex(c.send);
    // Slot i holds "slot" followed by i, so each expected REGID, CLOUD or REGDT value shows which
    // slot the script read.
    for (int i = 0; i < 5; ++i) f.SetRegDataSlot(i, "slot" + std::to_string(i));
    f.edtCloudPa.SetText("pw");
    f.edtUdcId.SetText("udc-7");
    f.rzchckbxRegDtHex.OnClick = nullptr;  // keep slot 4 as written
    f.rzchckbxRegDtHex.SetChecked(c.hex);
    ApplyWorkMode(f, c.mode);
    // Type and data combos get the same index, so registration type n reads data slot n.
    f.cbbRegTp.SetItemIndex(c.type);
    f.cbbRegDt.SetItemIndex(c.type);
    TOrderList list;
    QueueSetScript(list, SettingsFromForm(f), f.Family());
    const auto& all = list.Entries();
    // If "AT+SOCKIND=OFF" is absent, last is end(), and the slice runs to the end of the script.
    auto first = std::find(all.begin(), all.end(), "AT+REGEN=ON\r\n");
    auto last = std::find(all.begin(), all.end(), "AT+SOCKIND=OFF\r\n");
    ASSERT_NE(first, all.end());
    EXPECT_EQ(Lines(first, last), c.expected);
    // In UDC mode the mode line still heads the script, ahead of the forced registration block.
    if (std::string(c.mode) == "UDC") {
      EXPECT_EQ(all.front(), "AT+WKMOD=UDC\r\n");
    }
  }
}

// Each command button is clicked from the same starting point. The checks cover the script mode,
// the order list, the order index, what reached the port and whether the reply timer runs.
TEST_F(EngineTest, CommandButtonsByTag) {
  struct Case {
    TButton* button;
    std::uint8_t mode;
    Lines list;
    Lines sent;
    bool timer;
  };
  // Buttons that send through the order list start the reply timer. Direct commands do not, and
  // most of them leave the list untouched. ENTM empties it, and CNUM sends nothing at all.
  const Case cases[] = {
      {&form.btnAskAll, ScriptQueryAll, {"AT+VER?\r\n"}, {"AT+VER?\r\n"}, true},
      {&form.btnSetAll, ScriptSetAll, {"AT+VER?\r\n"}, {"AT+VER?\r\n"}, true},
      {&form.btnPPPA, ScriptNone, {"+++", "a"}, {"+++"}, true},
      {&form.btnENTM, ScriptNone, {}, {"AT+ENTM\r\n"}, false},
      {&form.btnH, ScriptNone, {"keep"}, {"AT+H\r\n"}, false},
      {&form.btnZ, ScriptNone, {"keep"}, {"AT+Z\r\n"}, false},
      {&form.btnVER, ScriptNone, {"AT+VER?\r\n"}, {"AT+VER?\r\n"}, true},
      {&form.btnCFGTF, ScriptNone, {"keep"}, {"AT+CFGTF\r\n"}, false},
      {&form.btnRELD, ScriptNone, {"keep"}, {"AT+RELD\r\n"}, false},
      {&form.btnCLEAR, ScriptNone, {"keep"}, {"AT+CLEAR\r\n"}, false},
      {&form.btnCNUM, ScriptNone, {"keep"}, {}, false},
      {&form.btnCSQ, ScriptNone, {"keep"}, {"AT+CSQ\r\n"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->Name());
    Load({"keep"});
    // 7 is a mode no case expects, so every expected mode shows that the click itself set it.
    engine.ScriptMode = 7;
    port.Sent.clear();
    tmrRcv().Stop();
    DoClick(*c.button);
    EXPECT_EQ(engine.ScriptMode, c.mode);
    EXPECT_EQ(orders.Entries(), c.list);
    EXPECT_EQ(orders.OrderIndex, 0);
    EXPECT_EQ(port.Sent, c.sent);
    EXPECT_EQ(tmrRcv().IsActive(), c.timer);
  }
  // A tag of no command resets the mode and does nothing else.
  TControlList others;
  // Tag 99 matches no command, so this button takes the fall-through path.
  TButton stray{others, "stray", 99};
  engine.ScriptMode = ScriptQueryAll;
  port.Sent.clear();
  DoClick(stray);
  EXPECT_EQ(engine.ScriptMode, ScriptNone);
  EXPECT_TRUE(port.Sent.empty());
}

TEST_F(EngineTest, ConfigStateEntryThenLeavingAnswered) {
  scripts.EnterConfigState();
  dispatcher.Dispatch("a");
  // The "a" from the module is what lets the tool send its own "a", the second step of the entry.
  EXPECT_EQ(port.Sent, (Lines{"+++", "a"}));
  dispatcher.Dispatch("+ok\r\n");
  EXPECT_EQ(log.Lines.back().Text, "info_DoOver");
  // After ENTM the list is empty: its answer only completes.
  scripts.EnterCommState();
  const std::size_t from = log.Lines.size();
  dispatcher.Dispatch(kOk);
  const auto lines = LinesSince(from);
  // The OK answer adds two log lines. The second one is the completion.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].Text, "info_DoOver");
  EXPECT_EQ(port.Sent.back(), "AT+ENTM\r\n");
}

}  // namespace
}  // namespace dtu::test
