// The response parser: taking blocks apart, every row of the store table,
// the hardware family and the script that follows the version reply.
#include <functional>
#include <map>
#include <string>

#include "EngineFixture.h"
#include "support/Gbk.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

// Positions are one-based and an absent marker counts as position 0; the piece begins at the start
// marker's position plus its length and runs up to the end marker. For "\r\n+WKMOD:NET…" the start
// "\r\n+" sits at 1, so the piece begins at 4, and ':' sits at 9, which gives 9 − 4 = 5 bytes,
// "WKMOD". With no start in "abcdef:", it begins at 0 + 3 = 3, and ':' at 7 gives "cdef".
TEST(ExtractBetween, PositionsAsOneBasedPieces) {
  struct Case {
    std::string text, start, end, expected;
  };
  const Case cases[] = {
      {"", "a", "b", ""},
      {"\r\n+WKMOD:NET\r\n\r\nOK\r\n\r\n", "\r\n+", ":", "WKMOD"},
      {"x:NET\r\n\r\n", ":", "\r\n\r\n", "NET"},
      {"x:\r\n\r\n", ":", "\r\n\r\n", ""},        // empty value
      {"abcdef:", "\r\n+", ":", "cdef"},          // no start (p1 0): begins at 0 + 3
      {"ab:", "\r\n+", ":", ""},                  // ... with a negative length
      {"a]", "[", "]", "a"},                       // no start, one-byte marker: begins at 1
      {"\r\n+ABC", "\r\n+", ":", ""},             // no end: negative length
      {"a:b:c\r\n\r\n", ":", "\r\n\r\n", "b:c"},  // first occurrences only
      {"\r\n\r\n:x", ":", "\r\n\r\n", ""},        // end before start
      {"xy[abc", "[", "[abc", ""},                 // both at the same place
      {"key:value", ":", "", ""},                  // an empty end is absent
      {"[abc]", "", "]", "[abc]"},                 // an empty start too: begins at 1
      {"key:", ":", "zzz", ""},                    // begins after the last character
      {"\r\n+STMSG:" + Gbk("你好") + "\r\n\r\n", ":", "\r\n\r\n", Gbk("你好")},  // bytes
  };
  // PrintToString shows the carriage returns and line feeds of a failing text, which would
  // otherwise be invisible in the failure message.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractBetween(c.text, c.start, c.end), c.expected) << ::testing::PrintToString(c.text);
  }
}

// Only the major number picks the family: V1 gives kind 1 and V2 gives kind 2. Any other major,
// text with no version in it, or an empty string gives HdUnknown. "V2.1.05" shows that a leading
// zero in a minor part does not matter.
TEST(VersionToSign, FamiliesByVersionNumber) {
  const std::pair<const char*, THdVerSign> cases[] = {
      {"V1.0.5", THdVerSign::HdKind1},   {"V1.99.99", THdVerSign::HdKind1}, {"V2.1.5", THdVerSign::HdKind2},
      {"V2.1.05", THdVerSign::HdKind2},  {"V3.0.0", THdVerSign::HdUnknown}, {"V0.9.9", THdVerSign::HdUnknown},
      {"garbage", THdVerSign::HdUnknown}, {"", THdVerSign::HdUnknown},
  };
  for (const auto& [text, sign] : cases) EXPECT_EQ(VersionToSign(text), sign) << text;
}

// A single work-mode reply must tick its own radio button and leave the other three clear. The
// block is still logged as a received line of kind 'R'.
TEST_F(EngineTest, WorkModeReplyChecksOneButton) {
  parser.HandleReply("\r\n+WKMOD:NET\r\n\r\nOK\r\n\r\n");
  EXPECT_TRUE(form.rbNetTran.Checked());
  EXPECT_FALSE(form.rbHttpd.Checked() || form.rbSmsTran.Checked() || form.rbUdc.Checked());
  EXPECT_EQ(log.Lines.back().Kind, 'R');
}

// Setting NET first makes the HTTPD reply a real change. An echoed command line at the head of the
// block must not hide the name and value that follow it.
TEST_F(EngineTest, EchoInFrontStillGivesNameAndValue) {
  ApplyWorkMode(form, "NET");
  parser.HandleReply("AT+WKMOD?\r\n\r\n+WKMOD:HTTPD\r\n\r\nOK\r\n\r\n");
  EXPECT_TRUE(form.rbHttpd.Checked());
  parser.HandleReply("AT+HEARTTM?\r\n\r\n+HEARTTM:77\r\n\r\nOK\r\n\r\n");
  EXPECT_EQ(form.edtHeartTm.Text(), "77");
}

// Each of these blocks must produce exactly one 'R' line holding the whole block, and it must
// store nothing. The heartbeat box is compared before and after to prove that.
TEST_F(EngineTest, BlocksThatAreOnlyLogged) {
  const std::string before = form.edtHeartTm.Text();
  // Once the last sent text is set, the first block below is exactly its echo, which is logged and
  // not applied.
  port.SetLastSentText(Reply("HEARTTM", "1"));
  const std::string blocks[] = {
      Reply("HEARTTM", "1"),                     // the echo of the last sent text
      "\r\n+HEARTTM:1+2+3+4+5+6\r\n\r\nOK\r\n\r\n",  // six "+"
      kOk, "a", "+ok\r\n", "a+ok\r\n",             // no name
      Reply("NOSUCH", "1"),
  };
  for (const std::string& rx : blocks) {
    // The log size is taken before each block so that LinesSince sees only the lines this block
    // adds.
    const std::size_t from = log.Lines.size();
    parser.HandleReply(rx);
    const auto lines = LinesSince(from);
    ASSERT_EQ(lines.size(), 1u) << rx;
    EXPECT_EQ(lines[0].Kind, 'R');
    EXPECT_EQ(lines[0].Text, rx);
  }
  EXPECT_EQ(form.edtHeartTm.Text(), before);
  // Five "+" are still one reply.
  parser.HandleReply("\r\n+HEARTTM:1+2+3+4+5\r\n\r\nOK\r\n\r\n");
  // The '+' signs stay inside the stored value and are not treated as separators.
  EXPECT_EQ(form.edtHeartTm.Text(), "1+2+3+4+5");
}

// One row per command of the store table: the reply and what it leaves in the window.
TEST_F(EngineTest, EveryStoreRow) {
  using Probe = std::function<std::string(TFrm_Main&)>;
  // Each probe reads one control of the form through a member pointer and turns it into a string,
  // so that every row compares the same way.
  auto text = [](TEdit TFrm_Main::*edit) -> Probe { return [edit](TFrm_Main& f) { return (f.*edit).Text(); }; };
  auto tick = [](TCheckBox TFrm_Main::*box) -> Probe {
    return [box](TFrm_Main& f) { return std::string((f.*box).Checked() ? "ticked" : "unticked"); };
  };
  auto item = [](TComboBox TFrm_Main::*combo) -> Probe {
    return [combo](TFrm_Main& f) { return std::to_string((f.*combo).ItemIndex()); };
  };
  // slot reads the registration data slot by index. The MEID and IMEI rows both use slot 1, so
  // they need different values.
  auto slot = [](int i) -> Probe { return [i](TFrm_Main& f) { return f.RegDataSlot(i); }; };
  struct Row {
    const char* name;
    std::string value;
    Probe probe;
    std::string expected;
  };
  using F = TFrm_Main;
  const std::string chinese = Gbk("设备上线");
  // Rows run in order on one form, so a later row for the same name must use a value the earlier
  // row did not leave there. CLOUD fills two controls and is checked once for each, with different
  // values.
  const Row rows[] = {
      {"E", "OFF", tick(&F::rzchckbxE), "unticked"},
      {"ICCID", "89860117851054123456", slot(0), "89860117851054123456"},
      {"MEID", "A1000049ABCDEF", slot(1), "A1000049ABCDEF"},
      {"IMEI", "868323021234567", slot(1), "868323021234567"},
      {"REGID", "reg-7", slot(2), "reg-7"},
      {"CLOUD", "dev42,pw123", slot(3), "dev42"},
      {"CLOUD", "dev43,pw124", text(&F::edtCloudPa), "pw124"},
      {"ID", "udc-1", text(&F::edtUdcId), "udc-1"},
      {"REGDT", "414243", tick(&F::rzchckbxRegDtHex), "ticked"},
      {"REGDT", "444546", slot(4), "444546"},
      {"STMSG", chinese, text(&F::lbledtStMsg), chinese},
      {"CMDPW", "secret", text(&F::lbledtCmdPw), "secret"},
      {"WKMOD", "SMS", [](F& f) { return std::to_string(f.CurrentWorkMode()); }, "2"},
      {"UART", "9600,7,2,EVEN,RS485", [](F& f) { return f.cbbBaud.Text() + f.cbbD.Text() + f.cbbS.Text() +
                                                      f.cbbP.Text() + f.cbbFlow.Text(); }, "960072EVENRS485"},
      {"APN", "CMIOT,user,pw", text(&F::lbledtApn), "CMIOT,user,pw"},
      {"HTPSV", "example.org,8080", [](F& f) { return f.edtHTPSVIP.Text() + "|" + f.edtHTPSVPort.Text(); },
       "example.org|8080"},
      {"RFCEN", "ON", tick(&F::rzchckbxRFC), "ticked"},
      {"SOCKAEN", "OFF", tick(&F::rzchckbxSktA), "unticked"},
      {"SOCKBEN", "OFF", tick(&F::rzchckbxSktB), "unticked"},
      {"SOCKCEN", "OFF", tick(&F::rzchckbxSktC), "unticked"},
      {"SOCKDEN", "OFF", tick(&F::rzchckbxSktD), "unticked"},
      {"SOCKIND", "ON", tick(&F::rzchckbxSOCKIND), "ticked"},
      {"REGEN", "OFF", tick(&F::rzchckbxRegEn), "unticked"},
      {"HEARTEN", "OFF", tick(&F::rzchckbxHeartEn), "unticked"},
      {"HTPFLT", "OFF", tick(&F::rzchckbxHtpFlt), "unticked"},
      {"SMSFLT", "OFF", tick(&F::rzchckbxSMSFLT), "unticked"},
      {"SMSPH", "ON", tick(&F::rzchckbxSMSPH), "ticked"},
      {"UARTFT", "120", text(&F::edtUARTFT), "120"},
      {"UARTFL", "512", text(&F::edtUARTFL), "512"},
      {"SOCKATO", "11", text(&F::edtSockATo), "11"},
      {"SOCKBTO", "12", text(&F::edtSockBTo), "12"},
      {"SOCKCTO", "13", text(&F::edtSockCTo), "13"},
      {"SOCKDTO", "14", text(&F::edtSockDTo), "14"},
      {"HEARTTM", "60", text(&F::edtHeartTm), "60"},
      {"HTPURL", "/up?x=1", text(&F::edtHTPURL), "/up?x=1"},
      {"HTPHD", "Accept: */*", text(&F::edtHTPHD), "Accept: */*"},
      {"HTPTO", "30", text(&F::edtHtpTo), "30"},
      {"DSTNUM", "+8613800000000", text(&F::edtDSTNUM), "+8613800000000"},
      {"HEARTDT", "70696E67", tick(&F::rzchckbxHeartDtHex), "ticked"},
      {"HEARTDT", "706F6E67", text(&F::edtHeartDt), "706F6E67"},
      {"SOCKA", "TCP,a.example,1", [](F& f) { return f.cbbProtocolA.Text() + f.edtAddrA.Text() + f.edtPortA.Text(); },
       "TCPa.example1"},
      {"SOCKB", "UDP,b.example,2", [](F& f) { return f.cbbProtocolB.Text() + f.edtAddrB.Text() + f.edtPortB.Text(); },
       "UDPb.example2"},
      {"SOCKC", "UDP,c.example,3", [](F& f) { return f.cbbProtocolC.Text() + f.edtAddrC.Text() + f.edtPortC.Text(); },
       "UDPc.example3"},
      {"SOCKD", "TCP,d.example,4", [](F& f) { return f.cbbProtocolD.Text() + f.edtAddrD.Text() + f.edtPortD.Text(); },
       "TCPd.example4"},
      {"SOCKASL", "SHORT", item(&F::cbbASL), "0"},
      {"SOCKBSL", "SHORT", item(&F::cbbBSL), "0"},
      {"SOCKCSL", "SHORT", item(&F::cbbCSL), "0"},
      {"SOCKDSL", "SHORT", item(&F::cbbDSL), "0"},
      {"REGTP", "D2DID", item(&F::cbbRegTp), "2"},
      {"REGSND", "DATA", item(&F::cbbRegSnd), "1"},
      {"HEARTSND", "COM", item(&F::cbbHeartSnd), "1"},
      {"HTPTP", "get", item(&F::cbbHTPTP), "0"},  // item text, case ignored
      {"wkmod", "UDC", [](F& f) { return std::to_string(f.CurrentWorkMode()); }, "3"},  // name case ignored
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // This check fails if the control already shows the expected text, so a parser that did
    // nothing could not pass the row.
    EXPECT_NE(row.probe(form), row.expected) << "the row must change something";
    parser.HandleReply(Reply(row.name, row.value));
    EXPECT_EQ(row.probe(form), row.expected);
  }
}

// None of these names may touch the form or the log. "", "WKMODX" and "+WKMOD" show that a name
// must match a table entry as a whole, not by prefix or with a leading '+'.
TEST_F(EngineTest, CommandsWithNothingToStoreChangeNothing) {
  for (const char* name : {"H", "ENTM", "SN", "RELD", "CLEAR", "CFGTF", "SOCKALK", "SOCKBLK", "SOCKCLK",
                           "SOCKDLK", "CSQ", "", "WKMODX", "+WKMOD"}) {
    const auto before = DumpState(form);
    const std::size_t lines = log.Lines.size();
    // ApplyReply takes the name and value already split, which skips the block parsing of
    // HandleReply.
    parser.ApplyReply(name, "ON");
    EXPECT_EQ(DumpState(form), before) << name;
    EXPECT_EQ(log.Lines.size(), lines) << name;
  }
  // Z stores nothing but logs an 'I' line, "info_Restarting", as its last line.
  parser.ApplyReply("Z", "");
  EXPECT_EQ(log.Lines.back().Kind, 'I');
  EXPECT_EQ(log.Lines.back().Text, "info_Restarting");
}

TEST_F(EngineTest, ValuesTheirControlsCannotTake) {
  // One snapshot is taken before all the replies, so every ill-shaped value must leave the whole
  // form exactly as it was.
  const auto before = DumpState(form);
  for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"UART", "115200,8,1,NONE"},   // four fields
           {"CLOUD", "only-one"},         // one field
           {"CLOUD", "a,b,c"},            // three
           {"HTPSV", "host"},
           {"SOCKA", "TCP,host"},
           {"SOCKASL", "short"},          // tokens compare exactly
           {"REGSND", "LINK&DATA"},
           {"HEARTSND", "UDP"},
           {"E", "on"}}) {                // leaves the box, still switches it twice
    parser.ApplyReply(name, value);
  }
  EXPECT_EQ(DumpState(form), before);
}

// The short-link box is set to 0 first so that the forced change to item 1 can be seen. A UDP
// socket also hides that box.
TEST_F(EngineTest, UdpSocketReplyForcesTheLongConnection) {
  form.cbbASL.SetItemIndex(0);
  parser.HandleReply(Reply("SOCKA", "UDP,10.0.0.1,9000"));
  EXPECT_EQ(form.cbbProtocolA.Text(), "UDP");
  EXPECT_EQ(form.edtAddrA.Text(), "10.0.0.1");
  EXPECT_EQ(form.edtPortA.Text(), "9000");
  EXPECT_EQ(form.cbbASL.ItemIndex(), 1);
  EXPECT_FALSE(form.cbbASL.Visible());
}

// The USER type selects item 4, and the data box follows it to item 4, showing the text held in
// slot 4.
TEST_F(EngineTest, RegistrationTypeReplyShowsItsSlotAndAlwaysReacts) {
  form.SetRegDataSlot(4, "user-data");
  form.cbbRegTp.SetItemIndex(0);
  parser.HandleReply(Reply("REGTP", "USER"));
  EXPECT_EQ(form.cbbRegTp.ItemIndex(), 4);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 4);
  EXPECT_EQ(form.cbbRegDt.Text(), "user-data");
  // An unknown token keeps the type but the reaction still runs.
  form.cbbRegDt.SetItemIndex(0);
  parser.HandleReply(Reply("REGTP", "NOPE"));
  EXPECT_EQ(form.cbbRegTp.ItemIndex(), 4);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 4);
}

// Cases share the form in order. The unknown-version row expects the identity and item text that
// the VER row before it left behind, and only that row must end with an 'E' line, "info_PlsUpFw".
TEST_F(EngineTest, HardwareFamilyFromVersionReplies) {
  struct Case {
    const char* name;
    const char* value;
    THdVerSign sign;
    TCmd identity;
    const char* item1;
    bool warning;
  };
  const Case cases[] = {
      {"HDVER", "V1.0.5", THdVerSign::HdKind1, TCmd::MEID, "lang_cbbRegTp1_MEID", false},
      {"HDVER", "V2.1.5", THdVerSign::HdKind2, TCmd::IMEI, "lang_cbbRegTp1_IMEI", false},
      {"VER", "anything", THdVerSign::HdKind3, TCmd::IMEI, "lang_cbbRegTp1_IMEI", false},
      {"HDVER", "V3.0.0", THdVerSign::HdUnknown, TCmd::IMEI, "lang_cbbRegTp1_IMEI", true},  // unchanged
  };
  // Item 3 is chosen so that the check below shows the selection survives while the text of item 1
  // is replaced.
  form.cbbRegTp.SetItemIndex(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::size_t from = log.Lines.size();
    parser.HandleReply(Reply(c.name, c.value));
    EXPECT_EQ(form.Family().HardwareSign, c.sign);
    EXPECT_EQ(form.Family().IdentityCmd, c.identity);
    EXPECT_EQ(form.cbbRegTp.ItemText(1), c.item1);
    // Item text 1 names the identity command, and it changes while the selected index must not.
    EXPECT_EQ(form.cbbRegTp.ItemIndex(), 3);  // the selection is kept
    const auto lines = LinesSince(from);
    const bool warned = lines.back().Kind == 'E' && lines.back().Text == "info_PlsUpFw";
    EXPECT_EQ(warned, c.warning);
  }
}

// In HTTPD mode, a version reply appends 50 orders under query-all and 10 under set-all, whether
// it came as VER or HDVER, and none when no script is set.
TEST_F(EngineTest, VersionReplyAppendsTheScriptOfScriptMode) {
  struct Case {
    std::uint8_t mode;
    const char* reply;
    std::int32_t appended;
  };
  const Case cases[] = {
      {ScriptNone, "VER", 0}, {ScriptQueryAll, "VER", 50}, {ScriptSetAll, "VER", 10},  // HTTPD defaults
      {ScriptQueryAll, "HDVER", 50}, {ScriptSetAll, "HDVER", 10},
  };
  ApplyWorkMode(form, "HTTPD");
  for (const Case& c : cases) {
    engine.ScriptMode = c.mode;
    // Each case expects exactly the one loaded order plus what its reply appended, so orders from
    // earlier cases must not be counted.
    Load({"AT+VER?\r\n"});
    parser.HandleReply(Reply(c.reply, "V2.1.5"));
    EXPECT_EQ(orders.OrderCount(), 1 + c.appended) << int(c.mode) << c.reply;
  }
  // Every version reply while the mode holds appends again.
  engine.ScriptMode = ScriptQueryAll;
  Load({"AT+VER?\r\n"});
  parser.HandleReply(Reply("VER", "x"));
  parser.HandleReply(Reply("VER", "x"));
  // One loaded order plus two query-all appends of 50 each gives 1 + 50 + 50 = 101.
  EXPECT_EQ(orders.OrderCount(), 101);
}

}  // namespace
}  // namespace dtu::test
