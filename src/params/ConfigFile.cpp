/*
 * Moves the window's own settings and the module parameters between the main form and an INI file.
 * ApplyConfigFile loads the file section by section: window settings, opened port, work mode,
 * sockets, heartbeat, registration, HTTPD, SMS and base parameters. Most keys are read with a
 * default, so a missing key still sets its control. WriteConfigKeys writes the same sections back
 * into the in-memory TIniFile, and SaveConfigFile then asks that object to update the file on
 * disk. The TIniFile that LoadConfigFile returns is the object to hand to SaveConfigFile later.
 */
#include "params/ConfigFile.h"

#include <string>

#include "vocab/Vocabulary.h"
#include "lang/LangTable.h"
#include "support/AppFolder.h"
#include "support/TextHelpers.h"
#include "form/MainForm.h"
#include "form/PortBox.h"
#include "form/MenuReactions.h"
#include "form/ParameterModel.h"
#include "form/Reactions.h"
#include "form/StoreOps.h"

namespace dtu {
namespace {

// LoadSystem passes this to SetHintHidePause: 600000 ms is ten minutes.
constexpr int kHintShowTimeMs = 600000;

// The same ON/OFF words are read back through ApplyOnOff when the file is loaded.
std::string OnOffWord(const TCheckBox& box) { return box.Checked() ? "ON" : "OFF"; }

// ---- Loading, section by section, in the order the sections depend on.

void LoadSystem(TFrm_Main& form, const TIniFile& ini) {
  // The default is the system locale, so a file without the key follows the user's environment.
  // The result is copied into the language table only when one exists, and it also picks the menu
  // item to check.
  const bool chinese = ini.ReadBool("System", "Language", TLangList::SystemLanguageIsChinese());
  if (LangTable != nullptr) LangTable->IsChinese = chinese;
  (chinese ? form.mni_Cn : form.mni_En).SetChecked(true);
  form.mni_Hint.SetChecked(ini.ReadBool("System", "ReadTimeHelp", true));
  form.mni_About.SetVisible(true);
  form.mni_Up.SetVisible(false);
  form.mni_WorkOrder.SetVisible(false);

  // Tag 1 picks Enter and tag 2, the default, picks Ctrl+Enter as the send shortcut. Any other
  // number leaves the shortcut unchanged.
  switch (ini.ReadInteger("System", "SendShortCutTag", 2)) {
    case 1: pmSendClick(form, form.mniEnter); break;
    case 2: pmSendClick(form, form.mniCtrlEnter); break;
    default: break;
  }
  form.Application.SetHintHidePause(kHintShowTimeMs);
  // ReadTimeHelp is read a second time, so the hint display follows the same setting as the
  // mni_Hint check mark.
  form.Application.SetShowHint(ini.ReadBool("System", "ReadTimeHelp", true));

  // Before the data they describe: their reactions then convert empty texts.
  ApplyOnOff(form.rzchckbxHeartDtHex, ini.ReadString("System", "HeartDtHex", "OFF"));
  ApplyOnOff(form.rzchckbxRegDtHex, ini.ReadString("System", "RegDtHex", "OFF"));
  ApplyOnOff(form.rzchckbxMore, ini.ReadString("System", "ShowMore", "OFF"));

  TModuleFamily& family = form.Family();
  // The default is the name of the family's current sign, so a missing key keeps that sign.
  const std::uint8_t sign =
      HdVerSignFromName(ini.ReadString("System", "HdVerSign", HdVerSignName(family.HardwareSign)));
  // A name of no family keeps the family the engine has.
  if (sign <= static_cast<std::uint8_t>(THdVerSign::HdKind3)) family.HardwareSign = static_cast<THdVerSign>(sign);

  // A flag word like the boxes': any other text leaves the setting as it is.
  const std::string fastReplies = ini.ReadString("System", "FastReplies", "ON");
  if (fastReplies == "ON") form.FastReplies = true;
  if (fastReplies == "OFF") form.FastReplies = false;
}

// The port list is filled first so the stored name can be picked from it. With ports listed, a
// missing key selects the first listed port; with none listed, only a stored name containing '/'
// is selected.
void LoadOpenUart(TFrm_Main& form, const TIniFile& ini, const TPortLister& listPorts) {
  FillPortList(form, ListPorts(listPorts));
  if (form.cbbOpenCom.ItemCount() > 0) {
    SelectPortName(form, ini.ReadString("OpenUart", "ComName", form.cbbOpenCom.ItemText(0)));
  } else if (const std::string typed = ini.ReadString("OpenUart", "ComName", "");
             typed.find('/') != std::string::npos) {
    // A device path the user typed needs no listed port to be opened.
    SelectPortName(form, typed);
  }
  // Missing keys fall back to 115200 baud, no parity, 8 data bits, 1 stop bit and no flow control.
  ApplyComboText(form.cbbOpenBaud, ini.ReadString("OpenUart", "BaudRate", "115200"));
  ApplyComboText(form.cbbOpenP, ini.ReadString("OpenUart", "Parity", "NONE"));
  ApplyComboText(form.cbbOpenD, ini.ReadString("OpenUart", "Data", "8"));
  ApplyComboText(form.cbbOpenS, ini.ReadString("OpenUart", "Stop", "1"));
  ApplyComboText(form.cbbOpenFlow, ini.ReadString("OpenUart", "Flow", "NONE"));
}

void LoadSockets(TFrm_Main& form, const TIniFile& ini) {
  // Loads one of the four sockets. Only socket 0 is enabled by default. The socket value has an
  // empty default, the link type defaults to LONG and the time-out to 5.
  const auto loadSocket = [&](int index, std::string_view enableDefault) {
    const TSocketCmds cmds = SocketCmds(index);
    const TFrm_Main::TSocketControls socket = form.Socket(index);
    ApplyOnOff(socket.Enable, ini.ReadString("Socket", CmdName(cmds.Enable), enableDefault));
    ApplySocket(form, cmds.Socket, ini.ReadString("Socket", CmdName(cmds.Socket), ""));
    ApplyComboToken(form, cmds.LinkType, socket.LinkType, ini.ReadString("Socket", CmdName(cmds.LinkType), "LONG"));
    // UDP keeps its long connection whatever the file says.
    cbbProtocolChange(form, socket.Protocol);
    ApplyEditText(socket.TimeOut, ini.ReadString("Socket", CmdName(cmds.TimeOut), "5"));
  };
  loadSocket(0, "ON");
  loadSocket(1, "OFF");
  loadSocket(2, "OFF");
  loadSocket(3, "OFF");
  ApplyOnOff(form.rzchckbxSOCKIND, ini.ReadString("Socket", "SOCKIND", "OFF"));
}

// Heartbeat defaults: enabled, sent by NET, HEARTTM 30, and empty data.
void LoadHeart(TFrm_Main& form, const TIniFile& ini) {
  ApplyOnOff(form.rzchckbxHeartEn, ini.ReadString("Heart", "HEARTEN", "ON"));
  ApplyEditText(form.edtHeartDt, ini.ReadString("Heart", "HEARTDT", ""));
  ApplyComboToken(form, TCmd::HEARTSND, form.cbbHeartSnd, ini.ReadString("Heart", "HEARTSND", "NET"));
  ApplyEditText(form.edtHeartTm, ini.ReadString("Heart", "HEARTTM", "30"));
}

void LoadReg(TFrm_Main& form, const TIniFile& ini) {
  ApplyOnOff(form.rzchckbxRegEn, ini.ReadString("Reg", "REGEN", "OFF"));
  // Runs the registration-type reaction, which selects the type's slot.
  ApplyComboToken(form, TCmd::REGTP, form.cbbRegTp, ini.ReadString("Reg", "REGTP", "USER"));
  // The module's own identities are not kept between runs.
  form.SetRegDataSlot(0, "");
  form.SetRegDataSlot(1, "");
  // REGID and REGDT both go through the cbbRegDt list. SaveReg reads them back from data slots 2
  // and 4.
  ApplyComboToken(form, TCmd::REGID, form.cbbRegDt, ini.ReadString("Reg", "REGID", "1111"));
  // The cloud device number and code are not stored: an empty value changes nothing.
  ApplyComboToken(form, TCmd::CLOUD, form.cbbRegDt, "");
  ApplyComboToken(form, TCmd::REGDT, form.cbbRegDt, ini.ReadString("Reg", "REGDT", ""));
  ApplyComboToken(form, TCmd::REGSND, form.cbbRegSnd, ini.ReadString("Reg", "REGSND", "LINK"));
}

// HTPSV is a single "address,port" value, matching the way SaveHttpd joins edtHTPSVIP and
// edtHTPSVPort with a comma.
void LoadHttpd(TFrm_Main& form, const TIniFile& ini) {
  ApplyComboText(form.cbbHTPTP, ini.ReadString("HTTPD", "HTPTP", "POST"));
  ApplyEditText(form.edtHTPURL, ini.ReadString("HTTPD", "HTPURL", ""));
  ApplyListValue(form, TCmd::HTPSV, ini.ReadString("HTTPD", "HTPSV", kDefaultHttpServer));
  ApplyEditText(form.edtHTPHD, ini.ReadString("HTTPD", "HTPHD", ""));
  ApplyOnOff(form.rzchckbxHtpFlt, ini.ReadString("HTTPD", "HTPFLT", "ON"));
  ApplyEditText(form.edtHtpTo, ini.ReadString("HTTPD", "HTPTO", "10"));
}

void LoadSms(TFrm_Main& form, const TIniFile& ini) {
  ApplyEditText(form.edtDSTNUM, ini.ReadString("SMS", "DSTNUM", "10086"));
  ApplyOnOff(form.rzchckbxSMSFLT, ini.ReadString("SMS", "SMSFLT", "ON"));
  ApplyOnOff(form.rzchckbxSMSPH, ini.ReadString("SMS", "SMSPH", "OFF"));
}

void LoadBase(TFrm_Main& form, const TIniFile& ini) {
  // APN and UART are comma lists applied through ApplyListValue. UART's fields come in the order
  // baud, data, stop, parity, flow, the same order SaveBase writes.
  ApplyListValue(form, TCmd::APN, ini.ReadString("Base", "APN", "CMNET,,"));
  ApplyListValue(form, TCmd::UART, ini.ReadString("Base", "UART", "115200,8,1,NONE,NFC"));
  ApplyOnOff(form.rzchckbxRFC, ini.ReadString("Base", "RFCEN", "OFF"));
  ApplyEditText(form.edtUARTFT, ini.ReadString("Base", "UARTFT", "50"));
  ApplyEditText(form.edtUARTFL, ini.ReadString("Base", "UARTFL", "1024"));
  ApplyOnOff(form.rzchckbxE, ini.ReadString("Base", "E", "ON"));
  // CMDPW and STMSG are set straight into the edits, with no Apply reaction.
  form.lbledtCmdPw.SetText(ini.ReadString("Base", "CMDPW", "harbor7key.nx"));
  form.lbledtStMsg.SetText(ini.ReadString("Base", "STMSG", ""));
}

// ---- Saving, in the file's write order.

// Writes the key only when the list's selection has a token.
void WriteToken(TIniFile& ini, std::string_view section, TCmd cmd, const TComboBox& list) {
  // Only items 0 and 1 are looked up. With no selection (-1) or a later item, the token is empty
  // and the key is left unwritten.
  const int item = list.ItemIndex();
  const std::string_view token = item >= 0 && item <= 1 ? TokenOfItem(cmd, item) : std::string_view();
  if (!token.empty()) ini.WriteString(section, CmdName(cmd), token);
}

void SaveSystem(TFrm_Main& form, TIniFile& ini) {
  // Stored as "1" or "0"; LoadSystem reads it back with ReadBool.
  ini.WriteString("System", "Language", IsChineseNow() ? "1" : "0");
  ini.WriteString("System", "ReadTimeHelp", form.mni_Hint.Checked() ? "1" : "0");
  // Any shortcut other than Enter is stored as tag 2.
  ini.WriteString("System", "SendShortCutTag", form.actSend.ShortCut() == TShortCut::Enter ? "1" : "2");
  ini.WriteString("System", "HeartDtHex", OnOffWord(form.rzchckbxHeartDtHex));
  ini.WriteString("System", "RegDtHex", OnOffWord(form.rzchckbxRegDtHex));
  ini.WriteString("System", "ShowMore", OnOffWord(form.rzchckbxMore));
  ini.WriteString("System", "HdVerSign", HdVerSignName(form.Family().HardwareSign));
  ini.WriteString("System", "FastReplies", form.FastReplies ? "ON" : "OFF");
}

void SaveOpenUart(TFrm_Main& form, TIniFile& ini) {
  ini.WriteString("OpenUart", "ComName", form.cbbOpenCom.Text());
  ini.WriteString("OpenUart", "BaudRate", form.cbbOpenBaud.Text());
  ini.WriteString("OpenUart", "Parity", form.cbbOpenP.Text());
  ini.WriteString("OpenUart", "Data", form.cbbOpenD.Text());
  ini.WriteString("OpenUart", "Stop", form.cbbOpenS.Text());
  ini.WriteString("OpenUart", "Flow", form.cbbOpenFlow.Text());
}

void SaveWorkMode(TFrm_Main& form, TIniFile& ini) {
  // Modes 0 to 3 map to these words; for example, mode 2 writes "SMS". Any other index leaves
  // WKMOD unwritten.
  static constexpr std::string_view kModeWords[] = {"NET", "HTTPD", "SMS", "UDC"};
  const int mode = form.CurrentWorkMode();
  if (mode >= 0 && mode < 4) ini.WriteString("WKMOD", "WKMOD", kModeWords[mode]);
}

void SaveSockets(TFrm_Main& form, TIniFile& ini) {
  const auto saveSocket = [&](int index) {
    const TSocketCmds cmds = SocketCmds(index);
    const TFrm_Main::TSocketControls socket = form.Socket(index);
    ini.WriteString("Socket", CmdName(cmds.Enable), OnOffWord(socket.Enable));
    // SOCKx holds protocol, address and port joined by commas, the single value ApplySocket takes
    // at load.
    ini.WriteString("Socket", CmdName(cmds.Socket),
                    socket.Protocol.Text() + "," + socket.Addr.Text() + "," + socket.Port.Text());
    WriteToken(ini, "Socket", cmds.LinkType, socket.LinkType);
    ini.WriteString("Socket", CmdName(cmds.TimeOut), socket.TimeOut.Text());
  };
  saveSocket(0);
  saveSocket(1);
  saveSocket(2);
  // Written between sockets 2 and 3; LoadSockets reads it after all four sockets.
  ini.WriteString("Socket", "SOCKIND", OnOffWord(form.rzchckbxSOCKIND));
  saveSocket(3);
}

void SaveHeart(TFrm_Main& form, TIniFile& ini) {
  ini.WriteString("Heart", "HEARTEN", OnOffWord(form.rzchckbxHeartEn));
  ini.WriteString("Heart", "HEARTDT", form.edtHeartDt.Text());
  WriteToken(ini, "Heart", TCmd::HEARTSND, form.cbbHeartSnd);
  ini.WriteString("Heart", "HEARTTM", form.edtHeartTm.Text());
}

void SaveReg(TFrm_Main& form, TIniFile& ini) {
  ini.WriteString("Reg", "REGEN", OnOffWord(form.rzchckbxRegEn));
  // Item 1 is stored as "MEID" whatever the family; loading takes both names.
  const std::string_view type = TokenOfItem(TCmd::REGTP, form.cbbRegTp.ItemIndex());
  if (!type.empty()) ini.WriteString("Reg", "REGTP", type);
  // Only slots 2 and 4 are stored. Slots 0 and 1 are cleared again at load.
  ini.WriteString("Reg", "REGID", form.RegDataSlot(2));
  ini.WriteString("Reg", "REGDT", form.RegDataSlot(4));
  WriteToken(ini, "Reg", TCmd::REGSND, form.cbbRegSnd);
}

void SaveHttpd(TFrm_Main& form, TIniFile& ini) {
  ini.WriteString("HTTPD", "HTPTP", form.cbbHTPTP.Text());
  ini.WriteString("HTTPD", "HTPURL", form.edtHTPURL.Text());
  // Joined as "address,port" for ApplyListValue to split on load.
  ini.WriteString("HTTPD", "HTPSV", form.edtHTPSVIP.Text() + "," + form.edtHTPSVPort.Text());
  ini.WriteString("HTTPD", "HTPHD", form.edtHTPHD.Text());
  ini.WriteString("HTTPD", "HTPFLT", OnOffWord(form.rzchckbxHtpFlt));
  ini.WriteString("HTTPD", "HTPTO", form.edtHtpTo.Text());
}

void SaveSms(TFrm_Main& form, TIniFile& ini) {
  ini.WriteString("SMS", "DSTNUM", form.edtDSTNUM.Text());
  ini.WriteString("SMS", "SMSFLT", OnOffWord(form.rzchckbxSMSFLT));
  ini.WriteString("SMS", "SMSPH", OnOffWord(form.rzchckbxSMSPH));
}

void SaveBase(TFrm_Main& form, TIniFile& ini) {
  // The module takes no other flow control than NFC from this tool.
  ini.WriteString("Base", "UART",
                  form.cbbBaud.Text() + "," + form.cbbD.Text() + "," + form.cbbS.Text() + "," + form.cbbP.Text() +
                      ",NFC");
  ini.WriteString("Base", "RFCEN", OnOffWord(form.rzchckbxRFC));
  ini.WriteString("Base", "UARTFT", form.edtUARTFT.Text());
  ini.WriteString("Base", "UARTFL", form.edtUARTFL.Text());
  ini.WriteString("Base", "E", OnOffWord(form.rzchckbxE));
  ini.WriteString("Base", "CMDPW", form.lbledtCmdPw.Text());
  ini.WriteString("Base", "STMSG", form.lbledtStMsg.Text());
  // Written from lbledtApn as a whole and read back as a list value by LoadBase.
  ini.WriteString("Base", "APN", form.lbledtApn.Text());
}

}  // namespace

// The folder is joined to the file name as it stands, so a given folder needs its trailing
// separator. An empty folder means AppDataFolder().
std::string ConfigFilePath(const std::string& folder) {
  return (folder.empty() ? AppDataFolder() : folder) + std::string(kConfigFileName);
}

// Reads the file from the setup's folder and lists ports with the setup's lister.
std::unique_ptr<TIniFile> LoadConfigFile(TFrm_Main& form, const TConfigFileSetup& setup) {
  auto ini = LoadConfigFileAt(form, ConfigFilePath(setup.Folder), setup.ListPorts);
  // The folder may have failed to appear at start, or gone since: the save
  // makes it again, or reports why it cannot.
  ini->SetCreateFolder(true);
  return ini;
}

// Builds the file object on the path and applies it to the form. The object is returned so that
// later saves write to the same path.
std::unique_ptr<TIniFile> LoadConfigFileAt(TFrm_Main& form, const std::string& path, const TPortLister& listPorts) {
  auto ini = std::make_unique<TIniFile>(path);
  ApplyConfigFile(form, *ini, listPorts);
  return ini;
}

// LoadSystem runs first because it sets the language, the hex boxes and the hardware family before
// any parameter is applied.
void ApplyConfigFile(TFrm_Main& form, const TIniFile& ini, const TPortLister& listPorts) {
  LoadSystem(form, ini);
  LoadOpenUart(form, ini, listPorts);
  ApplyWorkMode(form, ini.ReadString("WKMOD", "WKMOD", "NET"));
  LoadSockets(form, ini);
  LoadHeart(form, ini);
  LoadReg(form, ini);
  LoadHttpd(form, ini);
  LoadSms(form, ini);
  LoadBase(form, ini);
}

// Writes every key into the in-memory file before updating the file on disk. On failure, the
// reason is shown on a second line when it is not empty. Without a ShowMessage service, the
// failure shows only in the return value.
bool SaveConfigFile(TFrm_Main& form, TIniFile& configFile) {
  WriteConfigKeys(form, configFile);
  const TIniSaveResult result = configFile.UpdateFile();
  if (!result.ok && form.Services.ShowMessage) {
    form.Services.ShowMessage(result.reason.empty() ? result.message : result.message + "\n" + result.reason);
  }
  return result.ok;
}

// Writes the sections in the same order the file is laid out.
void WriteConfigKeys(TFrm_Main& form, TIniFile& configFile) {
  SaveSystem(form, configFile);
  SaveOpenUart(form, configFile);
  SaveWorkMode(form, configFile);
  SaveSockets(form, configFile);
  SaveHeart(form, configFile);
  SaveReg(form, configFile);
  SaveHttpd(form, configFile);
  SaveSms(form, configFile);
  SaveBase(form, configFile);
}

}  // namespace dtu
