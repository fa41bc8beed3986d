// Cfg.ini loaded into the form model and saved back, on real files.

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FileSystemTraps.h"
#include "common/TempDir.h"
#include "lang/LangTable.h"
#include "form/ConfigFile.h"
#include "support/AppFolder.h"
#include "support/Gbk.h"
#include "form/ConfigFileFixture.h"
#include "form/FormFixture.h"
#include "vocab/ParameterTable.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

// Lines joined as the saver writes them.
std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    // The last line also gets its CR LF, so the expected text ends with a line break.
    out += "\r\n";
  }
  return out;
}

// With no file, loading fills the form with defaults and returns an ini bound to the folder's
// Cfg.ini without creating it. Saving then writes every section and key in a fixed order, which
// the expected text spells out in full.
TEST_F(ConfigFileTest, NoFileGivesTheDefaultsAndSavingWritesEveryKeyInOrder) {
  const auto ini = Load(form, dir.Path());
  EXPECT_EQ(ini->FileName(), dir.File("Cfg.ini"));
  EXPECT_TRUE(form.rbNetTran.Checked());
  EXPECT_EQ(form.cbbOpenCom.Items(), ports);
  // The port list comes from the fixture's ports through NamedPorts. With no stored name, the
  // first port is selected.
  EXPECT_EQ(form.cbbOpenCom.ItemIndex(), 0);
  EXPECT_FALSE(form.rzchckbxRegEn.Checked()) << "the file's default, not the layout's tick";
  EXPECT_FALSE(form.rzgrpbxReg.Visible());
  EXPECT_TRUE(form.rzchckbxSktA.Checked());
  EXPECT_FALSE(form.rzchckbxSktB.Checked());
  EXPECT_FALSE(form.rzgrpbxSktB.Visible());
  EXPECT_EQ(form.cbbRegTp.ItemIndex(), 4);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 4);
  EXPECT_EQ(form.RegDataSlot(2), "1111");
  EXPECT_TRUE(form.mni_Hint.Checked());
  EXPECT_TRUE(form.mni_About.Visible());
  EXPECT_FALSE(form.mni_Up.Visible());
  EXPECT_FALSE(form.mni_WorkOrder.Visible());
  EXPECT_TRUE(form.Application.ShowHint());
  EXPECT_EQ(form.Application.HintHidePause(), 600000);
  EXPECT_EQ(form.actSend.ShortCut(), TShortCut::CtrlEnter);
  EXPECT_TRUE(form.mniCtrlEnter.Checked());
  EXPECT_EQ(form.Family().HardwareSign, THdVerSign::HdKind3);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Cfg.ini"))) << "loading creates nothing";

  // Saving into a folder with no file must succeed and show no message.
  ASSERT_TRUE(SaveConfigFile(form, *ini));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(ReadFileBytes(dir.File("Cfg.ini")),
            CrLf({"[System]", "Language=0", "ReadTimeHelp=1", "SendShortCutTag=2", "HeartDtHex=OFF", "RegDtHex=OFF",
                  "ShowMore=OFF", "HdVerSign=HdKind3", "FastReplies=ON",
                  "[OpenUart]", "ComName=ttyS0", "BaudRate=115200", "Parity=NONE", "Data=8", "Stop=1", "Flow=NONE",
                  "[WKMOD]", "WKMOD=NET",
                  "[Socket]", "SOCKAEN=ON", "SOCKA=TCP,,", "SOCKASL=LONG", "SOCKATO=5",
                  "SOCKBEN=OFF", "SOCKB=TCP,,", "SOCKBSL=LONG", "SOCKBTO=5",
                  "SOCKCEN=OFF", "SOCKC=TCP,,", "SOCKCSL=LONG", "SOCKCTO=5", "SOCKIND=OFF",
                  "SOCKDEN=OFF", "SOCKD=TCP,,", "SOCKDSL=LONG", "SOCKDTO=5",
                  "[Heart]", "HEARTEN=ON", "HEARTDT=", "HEARTSND=NET", "HEARTTM=30",
                  "[Reg]", "REGEN=OFF", "REGTP=USER", "REGID=1111", "REGDT=", "REGSND=LINK",
                  "[HTTPD]", "HTPTP=POST", "HTPURL=", "HTPSV=dtu.talvik-cloud.com,80", "HTPHD=", "HTPFLT=ON",
                  "HTPTO=10",
                  "[SMS]", "DSTNUM=10086", "SMSFLT=ON", "SMSPH=OFF",
                  "[Base]", "UART=115200,8,1,NONE,NFC", "RFCEN=OFF", "UARTFT=50", "UARTFL=1024", "E=ON",
                  "CMDPW=harbor7key.nx", "STMSG=", "APN=CMNET,,"}));
}

// Every stored control away from its default, as a user could leave it.
void SetEveryStoredControl(TFrm_Main& f, std::string_view mode, int regType) {
  // UDC hides some controls, so the helper leaves alone the ones a user could not reach in that
  // mode.
  const bool udc = mode == "UDC";
  // Starting from the defaults the no-file test shows (hint item ticked, Ctrl+Enter item chosen),
  // these clicks move both away from their defaults.
  f.mni_Hint.Click();
  f.mniEnter.Click();
  ApplyOnOff(f.rzchckbxHeartDtHex, "ON");
  ApplyOnOff(f.rzchckbxRegDtHex, "ON");
  ApplyOnOff(f.rzchckbxMore, "ON");
  f.Family().HardwareSign = THdVerSign::HdKind1;
  f.FastReplies = false;

  f.cbbOpenCom.UserSelect(1);
  f.cbbOpenBaud.UserSelect(3);
  f.cbbOpenP.UserSelect(2);
  f.cbbOpenD.UserSelect(0);
  f.cbbOpenS.UserSelect(1);
  f.cbbOpenFlow.UserSelect(1);

  // The mode is applied after the serial settings and before the sockets, so the visibility checks
  // in the loop below see what this mode hides.
  ApplyWorkMode(f, mode);

  struct SocketValues {
    bool enabled;
    int protocol;
    const char* addr;
    const char* port;
    int linkType;
    const char* timeOut;
  };
  // The values differ from socket to socket, so a load that mixed up sockets would show in the
  // dump.
  const SocketValues sockets[] = {{false, 1, "10.0.0.1", "5000", 1, "9"},
                                  {true, 0, "b.example", "6000", 0, "11"},
                                  {true, 0, "c.example", "7000", 1, "12"},
                                  {true, 1, "d.example", "8000", 1, "13"}};
  for (int i = 0; i < 4; ++i) {
    const auto s = f.Socket(i);
    s.Enable.SetChecked(sockets[i].enabled);
    s.Protocol.UserSelect(sockets[i].protocol);
    s.Addr.UserEnterText(sockets[i].addr);
    s.Port.UserEnterText(sockets[i].port);
    // The link-type list can be hidden by the chosen protocol, and UDC sets no link type, so only
    // a visible list is changed.
    if (!udc && s.LinkType.Visible()) s.LinkType.UserSelect(sockets[i].linkType);
    s.TimeOut.UserEnterText(sockets[i].timeOut);
  }
  if (!udc) f.rzchckbxSOCKIND.SetChecked(true);

  if (!udc) {
    f.rzchckbxHeartEn.SetChecked(false);
    f.cbbHeartSnd.UserSelect(1);
  }
  f.edtHeartDt.UserEnterText("414243");
  f.edtHeartTm.UserEnterText("45");

  if (!udc) {
    f.rzchckbxRegEn.SetChecked(true);
    f.cbbRegSnd.UserSelect(1);
    f.cbbRegTp.UserSelect(regType);
  }
  // Slot 2 is the one saved as REGID and slot 4 holds the user data. The Chinese text checks that
  // non-ASCII bytes survive the round trip.
  f.SetRegDataSlot(2, Gbk("注册ID-77"));
  f.SetRegDataSlot(4, "4142");

  f.cbbHTPTP.UserSelect(0);
  f.edtHTPURL.UserEnterText(Gbk("/上传?x=1&y=2"));
  f.edtHTPSVIP.UserEnterText("host.example");
  f.edtHTPSVPort.UserEnterText("8080");
  f.edtHTPHD.UserEnterText(Gbk("头: 值"));
  f.rzchckbxHtpFlt.SetChecked(false);
  f.edtHtpTo.UserEnterText("20");

  f.edtDSTNUM.UserEnterText("13800000000");
  f.rzchckbxSMSFLT.SetChecked(false);
  f.rzchckbxSMSPH.SetChecked(true);

  f.cbbBaud.UserSelect(3);
  f.cbbD.UserSelect(0);
  f.cbbS.UserSelect(1);
  f.cbbP.UserSelect(1);
  f.rzchckbxRFC.SetChecked(true);
  f.edtUARTFT.UserEnterText("20");
  f.edtUARTFL.UserEnterText("512");
  f.rzchckbxE.SetChecked(false);
  f.lbledtCmdPw.UserEnterText(Gbk("密码pw"));
  f.lbledtStMsg.UserEnterText(Gbk("欢迎使用"));
  f.lbledtApn.UserEnterText("CMIOT,user,pass");
}

// Cuts out the hint field, found between " hint=" and " items=" in DumpState's string. A string
// without both markers, such as one for a non-combo control, is returned whole.
std::string WithoutHint(std::string state) {
  const std::size_t from = state.find(" hint=");
  const std::size_t to = state.find(" items=");
  if (from != std::string::npos && to != std::string::npos) state.erase(from, to - from);
  return state;
}

// Saved by one window and loaded by the next, every control shows what it
// showed (its reactions' effects included), and saving again changes nothing.
TEST_F(ConfigFileTest, RoundTripRestoresEveryStoredControl) {
  // An empty table makes every text its key. Loading must still set the table's language from the
  // file.
  TLangList table;
  LangTable = &table;
  struct Case {
    std::string_view mode;
    int regType;
  };
  // Covers every work mode, and for NET every registration type from 0 to 4, so each hide-and-show
  // reaction has to be restored by loading.
  for (const Case c : {Case{"UDC", 4}, Case{"NET", 0}, Case{"NET", 1}, Case{"NET", 2}, Case{"NET", 3},
                       Case{"NET", 4}, Case{"SMS", 2}, Case{"HTTPD", 3}}) {
    SCOPED_TRACE(std::string(c.mode) + " type " + std::to_string(c.regType));
    TempDir folder;
    // The starting file holds only Language=1, so the first load sets Chinese and every other
    // value comes from the helper.
    WriteFileBytes(folder.File("Cfg.ini"), "[System]\r\nLanguage=1\r\n");
    RecordingLog logA, logB;
    TFrm_Main a(logA), b(logB);
    a.Services.ShowMessage = b.Services.ShowMessage = [this](const std::string& m) { messages.push_back(m); };

    const auto iniA = Load(a, folder.Path());
    EXPECT_TRUE(table.IsChinese);
    SetEveryStoredControl(a, c.mode, c.regType);
    ASSERT_TRUE(SaveConfigFile(a, *iniA));
    const std::string saved = ReadFileBytes(folder.File("Cfg.ini"));

    // The language is cleared first, so the check after loading b proves it came from the saved
    // file.
    table.IsChinese = false;
    const auto iniB = Load(b, folder.Path());
    EXPECT_TRUE(table.IsChinese);
    EXPECT_EQ(b.Family().HardwareSign, THdVerSign::HdKind1);
    EXPECT_FALSE(b.FastReplies);
    EXPECT_EQ(b.CurrentWorkMode(), a.CurrentWorkMode());
    const auto stateA = DumpState(a);
    const auto stateB = DumpState(b);
    for (const auto& [name, shown] : stateA) {
      if (c.mode == "UDC" && name == "cbbRegDt") {
        // The registration-type reaction that loading runs after the mode
        // clears the UDC hint of this list, which UDC mode hides anyway.
        EXPECT_FALSE(b.cbbRegDt.Visible());
        EXPECT_EQ(WithoutHint(stateB.at(name)), WithoutHint(shown));
        continue;
      }
      EXPECT_EQ(stateB.at(name), shown) << name;
    }

    ASSERT_TRUE(SaveConfigFile(b, *iniB));
    // Saving a file that was just loaded must give the same bytes, so no value drifts between load
    // and save.
    EXPECT_EQ(ReadFileBytes(folder.File("Cfg.ini")), saved);
    EXPECT_TRUE(messages.empty());
  }
  LangTable = nullptr;
}

// The text of a Cfg.ini and a check that runs on the form and its module family after that file
// has been loaded.
struct LoadCase {
  const char* name;
  std::string file;
  std::function<void(TFrm_Main&, const TModuleFamily&)> check;
};

// Each case writes its own Cfg.ini into the same folder and loads it into a fresh form. The
// hardware sign is preset to HdKind2, and the case's check then runs.
TEST_F(ConfigFileTest, ValuesTakeEffectAsTheirFormsSay) {
  const std::string longText(3000, 'u');
  const std::vector<LoadCase> cases = {
      {"SMS inside a longer word", "[WKMOD]\nWKMOD=xSMSy\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.CurrentWorkMode(), 2); }},
      {"UDC inside a longer word", "[WKMOD]\nWKMOD=MYUDC\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // The mode word is found inside a longer text: MYUDC selects mode 3, UDC, which hides the
         // registration type list. The xSMSy case likewise gives 2.
         EXPECT_EQ(f.CurrentWorkMode(), 3);
         EXPECT_FALSE(f.cbbRegTp.Visible());
       }},
      {"lower-case net selects no mode", "[WKMOD]\nWKMOD=net\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.CurrentWorkMode(), 4); }},
      {"UDP forces LONG even when SOCKASL says SHORT", "[Socket]\nSOCKA=UDP,1.2.3.4,9000\nSOCKASL=SHORT\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // A socket value of three comma fields splits into protocol, address and port. UDP then
         // sets the link list to index 1 and hides it, whatever SOCKASL says.
         EXPECT_EQ(f.cbbProtocolA.Text(), "UDP");
         EXPECT_EQ(f.edtAddrA.Text(), "1.2.3.4");
         EXPECT_EQ(f.edtPortA.Text(), "9000");
         EXPECT_EQ(f.cbbASL.ItemIndex(), 1);
         EXPECT_FALSE(f.cbbASL.Visible());
       }},
      {"TCP takes SHORT", "[Socket]\nSOCKBEN=ON\nSOCKB=tcp,h,1\nSOCKBSL=SHORT\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // SOCKBEN=ON shows group B, and tcp in lower case still selects TCP at index 0.
         EXPECT_TRUE(f.rzgrpbxSktB.Visible());
         EXPECT_EQ(f.cbbProtocolB.ItemIndex(), 0);
         EXPECT_EQ(f.cbbBSL.ItemIndex(), 0);
         EXPECT_TRUE(f.cbbBSL.Visible());
       }},
      {"socket value of two fields changes nothing", "[Socket]\nSOCKA=UDP,1.2.3.4\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // A value with only two fields is ignored, so the defaults TCP and an empty address
         // remain.
         EXPECT_EQ(f.cbbProtocolA.Text(), "TCP");
         EXPECT_EQ(f.edtAddrA.Text(), "");
       }},
      {"hex flags come before the data", "[System]\nHeartDtHex=ON\nRegDtHex=ON\n[Heart]\nHEARTDT=414243\n"
                                         "[Reg]\nREGTP=USER\nREGDT=4142\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // The hex flag is read before the data, so the data stays as hex text. Unticking the box
         // then converts it: 414243 becomes ABC.
         EXPECT_TRUE(f.rzchckbxHeartDtHex.Checked());
         EXPECT_EQ(f.edtHeartDt.Text(), "414243");
         EXPECT_EQ(f.RegDataSlot(4), "4142");
         EXPECT_EQ(f.cbbRegDt.Text(), "4142");
         f.rzchckbxHeartDtHex.SetChecked(false);
         EXPECT_EQ(f.edtHeartDt.Text(), "ABC");
       }},
      {"plain data stays plain", "[Heart]\nHEARTDT=abc\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         EXPECT_FALSE(f.rzchckbxHeartDtHex.Checked());
         EXPECT_EQ(f.edtHeartDt.Text(), "abc");
       }},
      {"flag words are exact: lower-case on leaves the box", "[Heart]\nHEARTEN=on\n[Base]\nE=off\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // Only the exact words ON and OFF count, so on and off leave both boxes at their default,
         // which is ticked.
         EXPECT_TRUE(f.rzchckbxHeartEn.Checked());
         EXPECT_TRUE(f.rzgrpbxHeart.Visible());
         EXPECT_TRUE(f.rzchckbxE.Checked());
       }},
      {"ShowMore shows the advanced group", "[System]\nShowMore=ON\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_TRUE(f.rzgrpbxMore.Visible()); }},
      {"SendShortCutTag 0x1 sends with Enter", "[System]\nSendShortCutTag=0x1\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // The tag is also read in 0x form. A value of 1 gives Enter to sending and moves
         // Ctrl+Enter to actCR, while 3 is ignored and text with no digits counts as 2.
         EXPECT_EQ(f.actSend.ShortCut(), TShortCut::Enter);
         EXPECT_EQ(f.actCR.ShortCut(), TShortCut::CtrlEnter);
         EXPECT_TRUE(f.mniEnter.Checked());
       }},
      {"SendShortCutTag 3 does nothing", "[System]\nSendShortCutTag=3\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.actSend.ShortCut(), TShortCut::CtrlEnter); }},
      {"SendShortCutTag no number takes 2", "[System]\nSendShortCutTag=0x\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_TRUE(f.mniCtrlEnter.Checked()); }},
      {"ReadTimeHelp 0 unticks the hint item and hides hints", "[System]\nReadTimeHelp=0\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // ReadTimeHelp 0 turns hints off for the whole application as well as unticking the menu
         // item.
         EXPECT_FALSE(f.mni_Hint.Checked());
         EXPECT_FALSE(f.Application.ShowHint());
       }},
      {"a value of 3000 characters comes back cut to 2047", "[HTTPD]\nHTPURL=" + longText + "\n",
       [&](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.edtHTPURL.Text(), longText.substr(0, 2047)); }},
      {"BaudRate 999 leaves no selection", "[OpenUart]\nBaudRate=999\nParity=odd\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // 999 is not in the baud list, so no item is chosen. Parity odd in lower case is still
         // matched and shown as ODD.
         EXPECT_EQ(f.cbbOpenBaud.ItemIndex(), -1);
         EXPECT_EQ(f.cbbOpenP.Text(), "ODD");
       }},
      {"ComName of a listed port, any case", "[OpenUart]\nComName=TTYUSB0\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.cbbOpenCom.ItemIndex(), 1); }},
      {"ComName of a port that is gone", "[OpenUart]\nComName=ttyACM9\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.cbbOpenCom.ItemIndex(), -1); }},
      {"ComName of a typed device path", "[OpenUart]\nComName=/dev/serial/by-id/usb-x\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // A stored name that looks like a device path is added to the port list and selected. A
         // plain name must match a listed port, regardless of case, or nothing is selected.
         EXPECT_EQ(f.cbbOpenCom.Items(), (std::vector<std::string>{"ttyS0", "ttyUSB0", "/dev/serial/by-id/usb-x"}));
         EXPECT_EQ(f.cbbOpenCom.ItemIndex(), 2);
       }},
      {"FastReplies OFF keeps to the read interval", "[System]\nFastReplies=OFF\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_FALSE(f.FastReplies); }},
      {"FastReplies is a flag word: lower-case off leaves it on", "[System]\nFastReplies=off\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_TRUE(f.FastReplies); }},
      {"HdVerSign without regard to case", "[System]\nHdVerSign=hdkind1\n",
       [](TFrm_Main&, const TModuleFamily& e) { EXPECT_EQ(e.HardwareSign, THdVerSign::HdKind1); }},
      {"HdVerSign naming no family keeps the current one", "[System]\nHdVerSign=HdKind9\n",
       [](TFrm_Main&, const TModuleFamily& e) { EXPECT_EQ(e.HardwareSign, THdVerSign::HdKind2); }},
      {"IMEI selects type 1 and its slot", "[Reg]\nREGTP=IMEI\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // REGTP=IMEI selects type 1 and data slot 1, and that slot is read-only.
         EXPECT_EQ(f.cbbRegTp.ItemIndex(), 1);
         EXPECT_EQ(f.cbbRegDt.ItemIndex(), 1);
         EXPECT_TRUE(f.cbbRegDt.ReadOnly());
       }},
      {"unknown type keeps USER", "[Reg]\nREGTP=user\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.cbbRegTp.ItemIndex(), 4); }},
      {"cloud values are not loaded", "[Reg]\nREGTP=CLOUD\nCLOUD=12345,00001234\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // CLOUD selects type and slot 3, but the CLOUD key itself is not read, so both the slot
         // and the cloud field stay empty.
         EXPECT_EQ(f.cbbRegDt.ItemIndex(), 3);
         EXPECT_EQ(f.RegDataSlot(3), "");
         EXPECT_EQ(f.edtCloudPa.Text(), "");
       }},
      {"UART needs five fields", "[Base]\nUART=9600,7,2,EVEN\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.cbbBaud.Text(), "115200"); }},
      {"UART of five fields, flow too", "[Base]\nUART=9600,7,2,even,RS485\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // With five fields, baud, data bits, stop bits, parity (matched in any case) and flow are
         // all set. With four fields, as in the previous case, the defaults remain.
         EXPECT_EQ(f.cbbBaud.Text(), "9600");
         EXPECT_EQ(f.cbbD.Text(), "7");
         EXPECT_EQ(f.cbbS.Text(), "2");
         EXPECT_EQ(f.cbbP.Text(), "EVEN");
         EXPECT_EQ(f.cbbFlow.Text(), "RS485");
       }},
      {"APN keeps its commas; quotes are stripped", "[Base]\nAPN=\"CMIOT,u,p\"\nCMDPW=' spaced '\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         // One pair of surrounding quotes, double or single, is removed. Commas and the inner
         // spaces are kept.
         EXPECT_EQ(f.lbledtApn.Text(), "CMIOT,u,p");
         EXPECT_EQ(f.lbledtCmdPw.Text(), " spaced ");
       }},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLog l;
    TFrm_Main f(l);
    // A preset that differs from the default HdKind3 shows whether an HdVerSign naming no family
    // leaves the current sign alone.
    f.Family().HardwareSign = THdVerSign::HdKind2;
    WriteFileBytes(dir.File("Cfg.ini"), c.file);
    (void)Load(f, dir.Path());
    c.check(f, f.Family());
  }
}

// The lists are left with no selection before saving. The open baud list still writes its empty
// text, while the mode, SOCKBSL, REGTP and REGSND keep the values the file held. HEARTSND, absent
// from the file, is not written at all.
TEST_F(ConfigFileTest, KeysOfListsWithoutSelectionKeepWhatTheFileHeld) {
  const auto ini = LoadText(
      "[OpenUart]\nBaudRate=999\n[WKMOD]\nWKMOD=net\n[Socket]\nSOCKBSL=SHORT\n[Reg]\nREGTP=USER\nREGSND=DATA\n");
  form.cbbBSL.SetItemIndex(-1);
  form.cbbRegTp.SetItemIndex(-1);
  form.cbbRegSnd.SetItemIndex(-1);
  form.cbbHeartSnd.SetItemIndex(-1);
  ASSERT_TRUE(SaveConfigFile(form, *ini));
  const TIniFile back(dir.File("Cfg.ini"));
  EXPECT_EQ(back.ReadString("OpenUart", "BaudRate", "?"), "") << "list texts are written even when empty";
  EXPECT_EQ(back.ReadString("WKMOD", "WKMOD", "?"), "net");
  EXPECT_EQ(back.ReadString("Socket", "SOCKBSL", "?"), "SHORT");
  EXPECT_EQ(back.ReadString("Reg", "REGTP", "?"), "USER");
  EXPECT_EQ(back.ReadString("Reg", "REGSND", "?"), "DATA");
  EXPECT_EQ(back.ReadString("Heart", "HEARTSND", "?"), "?");
}

// With no ports listed, the stored ComName is not used and saving writes an empty name. A typed
// device path is still shown as the box's text.
TEST_F(ConfigFileTest, EmptyPortListDoesNotReadTheStoredName) {
  ports.clear();
  const auto ini = LoadText("[OpenUart]\nComName=ttyUSB3\n");
  EXPECT_EQ(form.cbbOpenCom.ItemCount(), 0);
  EXPECT_EQ(form.cbbOpenCom.ItemIndex(), -1);
  ASSERT_TRUE(SaveConfigFile(form, *ini));
  EXPECT_EQ(TIniFile(dir.File("Cfg.ini")).ReadString("OpenUart", "ComName", "?"), "");

  // A typed device path needs no listed port.
  TFrm_Main f(log);
  WriteFileBytes(dir.File("Cfg.ini"), "[OpenUart]\nComName=/dev/pts/7\n");
  (void)Load(f, dir.Path());
  EXPECT_EQ(f.cbbOpenCom.Text(), "/dev/pts/7");
}

// Sections and keys must be found whatever their case and spacing, and saving must change only
// values, each within its original line. The values use a double-byte encoding whose second bytes
// can equal a backslash or ']', so the parser must not treat those bytes as escapes or section
// ends.
TEST_F(ConfigFileTest, GbkValuesOfAClassicFileRoundTripByteForByte) {
  // Written as other profile writers do: CR LF, spaces around '=', mixed case.
  const std::string stmsg = Gbk("欢迎使用数据终端");
  // Trail bytes that look like '\\' and ']'.
  const std::string header = Gbk("塡表乚值");
  ASSERT_NE(header.find('\\'), std::string::npos);
  ASSERT_NE(header.find(']'), std::string::npos);
  // The full-width digits must be kept byte for byte, not read as a number.
  const std::string number = Gbk("１０086");
  const auto ini = LoadText("[base]\r\nstmsg = " + stmsg + "\r\n[HTTPD]\r\nHtpHd=" + header + "\r\n[sms]\r\nDSTNUM=" +
                            number + "\r\n[Reg]\r\nREGID=" + Gbk("注册") + "\r\n");
  EXPECT_EQ(form.lbledtStMsg.Text(), stmsg);
  EXPECT_EQ(form.edtHTPHD.Text(), header);
  EXPECT_EQ(form.edtDSTNUM.Text(), number);
  EXPECT_EQ(form.RegDataSlot(2), Gbk("注册"));
  ASSERT_TRUE(SaveConfigFile(form, *ini));
  const std::string saved = ReadFileBytes(dir.File("Cfg.ini"));
  // The original spelling, lower case with spaces around '=', is kept, so the saver rewrites the
  // existing line in place.
  EXPECT_NE(saved.find("stmsg = " + stmsg + "\r\n"), std::string::npos) << "the line stands unchanged";
  EXPECT_NE(saved.find("HtpHd=" + header + "\r\n"), std::string::npos);
  EXPECT_NE(saved.find("DSTNUM=" + number + "\r\n"), std::string::npos);
  EXPECT_NE(saved.find("REGID=" + Gbk("注册") + "\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("[Base]"), std::string::npos) << "the existing section is used";
}

TEST_F(ConfigFileTest, DamagedFilesLoadWithoutHarmAndSaveKeepsTheirOtherLines) {
  std::string binary;
  // Because 131 is odd, each run of 256 consecutive values of i yields every byte value once, so
  // the 4096 bytes hold each value sixteen times.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) % 256);
  std::string manySections;
  // Ten thousand small sections ahead of the one that counts make lookup work through a large
  // file.
  for (int i = 0; i < 10000; ++i) manySections += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";

  const std::vector<LoadCase> cases = {
      {"binary bytes around a valid section", binary + "\n[Heart]\nHEARTTM=77\n" + binary,
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.edtHeartTm.Text(), "77"); }},
      {"10 000 sections", manySections + "[SMS]\nDSTNUM=123\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.edtDSTNUM.Text(), "123"); }},
      {"duplicate keys and sections: the first counts",
       "[Heart]\nHEARTTM=1\nHEARTTM=2\n[heart]\nHEARTTM=3\n",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.edtHeartTm.Text(), "1"); }},
      {"lines without '=' are no keys", "[Heart]\nHEARTTM\nHEARTEN OFF\njunk\nHEARTTM=8\n",
       [](TFrm_Main& f, const TModuleFamily&) {
         EXPECT_EQ(f.edtHeartTm.Text(), "8");
         EXPECT_TRUE(f.rzchckbxHeartEn.Checked());
       }},
      {"no final line break", "[Heart]\nHEARTTM=9",
       [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.edtHeartTm.Text(), "9"); }},
      {"empty file", "", [](TFrm_Main& f, const TModuleFamily&) { EXPECT_EQ(f.edtHeartTm.Text(), "30"); }},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLog l;
    TFrm_Main f(l);
    WriteFileBytes(dir.File("Cfg.ini"), c.file);
    const auto ini = Load(f, dir.Path());
    c.check(f, f.Family());
    // After each load a changed value must save and reload, so the damaged rest of the file must
    // not block writing.
    f.edtHeartTm.SetText("55");
    ASSERT_TRUE(SaveConfigFile(f, *ini));
    TFrm_Main reloaded(l);
    (void)Load(reloaded, dir.Path());
    EXPECT_EQ(reloaded.edtHeartTm.Text(), "55");
  }
  // What the tool does not know about is kept.
  WriteFileBytes(dir.File("Cfg.ini"), "[Mine]\nnote=keep me\njunk line\n[Heart]\nHEARTTM=1\nHEARTTM=2");
  const auto ini = Load(form, dir.Path());
  ASSERT_TRUE(SaveConfigFile(form, *ini));
  const std::string saved = ReadFileBytes(dir.File("Cfg.ini"));
  // rfind at position 0 checks that the saved text begins with the unknown section and lines as
  // they were, the second HEARTTM included, now ending in CR LF.
  EXPECT_EQ(saved.rfind("[Mine]\r\nnote=keep me\r\njunk line\r\n[Heart]\r\nHEARTTM=1\r\nHEARTTM=2\r\n", 0), 0u)
      << saved.substr(0, 120);
}

TEST(ConfigFilePath, DefaultsToTheApplicationFolder) {
  // The folder is given with its trailing slash, and the file name follows it directly.
  EXPECT_EQ(ConfigFilePath("/some/folder/"), "/some/folder/Cfg.ini");
  // With no argument the path is built on AppDataFolder.
  EXPECT_EQ(ConfigFilePath(), AppDataFolder() + "Cfg.ini");
}

}  // namespace
}  // namespace dtu::test
