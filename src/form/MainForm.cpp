#include "form/MainForm.h"

#include <algorithm>
#include <utility>
#include <span>

#include "lang/LangTable.h"
#include "support/Gbk.h"
#include "form/MenuReactions.h"
#include "vocab/ParameterTable.h"
#include "form/Reactions.h"

namespace dtu {
namespace {

std::vector<std::string> Items(std::span<const std::string_view> texts) {
  return {texts.begin(), texts.end()};
}

// Items whose texts come from the catalogue (rewritten by ApplyLanguage).
std::vector<std::string> CatalogueItems(std::initializer_list<std::string_view> keys) {
  std::vector<std::string> items;
  for (std::string_view key : keys) items.push_back(LangText(key));
  return items;
}

void Fill(TComboBox& combo, std::vector<std::string> items, int selected) {
  combo.SetItems(std::move(items));
  combo.SetItemIndex(selected);
}

}  // namespace

TFrm_Main::TFrm_Main(IDialogLog& log) : log_(log) {
  SetInitialState();
  WireReactions();
  SetMenuKeys();
  // The registration controls' captions and hints follow the initial type.
  cbbRegTpChange(*this);
}

// The main menu from the keyboard: Alt+F opens File, Ctrl+Q quits.
void TFrm_Main::SetMenuKeys() {
  const std::pair<TMenuItem*, char> mnemonics[] = {
      {&mni_File, 'F'}, {&mni_Exit, 'Q'},  {&mni_Lang, 'L'}, {&mni_Cn, 'C'}, {&mni_En, 'E'},        {&mni_Help, 'H'},
      {&N1, 'H'},       {&mni_About, 'A'}, {&mni_Hint, 'R'}, {&mni_Up, 'V'}, {&mni_WorkOrder, 'T'}};
  for (const auto& [item, key] : mnemonics) item->SetMnemonicKey(key);
  mni_Exit.SetShortCut(TShortCut::CtrlQ);
}

int TFrm_Main::CurrentWorkMode() const {
  if (rbNetTran.Checked()) return 0;
  if (rbHttpd.Checked()) return 1;
  if (rbSmsTran.Checked()) return 2;
  if (rbUdc.Checked()) return 3;
  return 4;
}

TFrm_Main::TSocketControls TFrm_Main::Socket(int index) {
  switch (std::clamp(index, 0, 3)) {
    case 0: return {rzgrpbxSktA, rzchckbxSktA, cbbProtocolA, edtAddrA, edtPortA, cbbASL, edtSockATo};
    case 1: return {rzgrpbxSktB, rzchckbxSktB, cbbProtocolB, edtAddrB, edtPortB, cbbBSL, edtSockBTo};
    case 2: return {rzgrpbxSktC, rzchckbxSktC, cbbProtocolC, edtAddrC, edtPortC, cbbCSL, edtSockCTo};
    default: return {rzgrpbxSktD, rzchckbxSktD, cbbProtocolD, edtAddrD, edtPortD, cbbDSL, edtSockDTo};
  }
}

// The window as laid out, before the configuration file is loaded: the ticks
// and hidden controls of the layout, the items of every list, and the
// parameters on their defaults. Runs before any reaction is wired.
void TFrm_Main::SetInitialState() {
  // Port tool bar: only the parity has a selection until the file is loaded.
  Fill(cbbOpenCom, {""}, -1);
  Fill(cbbOpenBaud, Items(kBaudRateItems), -1);
  Fill(cbbOpenP, Items(kParityItems), 0);
  Fill(cbbOpenD, Items(kDataBitsItems), -1);
  Fill(cbbOpenS, Items(kStopBitsItems), -1);
  Fill(cbbOpenFlow, Items(kPortFlowItems), -1);
  cbbOpenFlow.SetVisible(false);
  lblOpenFlow.SetVisible(false);  // the label of a hidden list
  btnOpenClose.SetImageIndex(0);
  btnFwUp.SetVisible(false);
  btnFwUpOpt.SetVisible(false);
  mniOverRestart.SetChecked(true);

  // Menus.
  mni_Lang.SetVisible(false);
  mni_Help.SetVisible(false);
  N1.SetCaption(Gbk("帮助"));  // not translated

  // Work mode: the loader and the creation sequence select one.
  rbNetTran.SetVisible(false);
  rbSmsTran.SetVisible(false);
  rbUdc.SetVisible(false);
  imgGIF.SetVisible(false);

  // Sockets: A on TCP, long connection, 5 s; all four group boxes ticked.
  for (int i = 0; i < 4; ++i) {
    TSocketControls socket = Socket(i);
    socket.Enable.SetChecked(true);
    Fill(socket.Protocol, Items(kProtocolItems), 0);
    Fill(socket.LinkType, CatalogueItems({"lang_cbbASL0", "lang_cbbASL1"}), 1);
    socket.TimeOut.SetText("5");
  }

  // Heartbeat.
  rzchckbxHeartEn.SetChecked(true);
  edtHeartTm.SetText("30");
  Fill(cbbHeartSnd, CatalogueItems({"lang_cbbHeartSnd0", "lang_cbbHeartSnd1"}), 0);

  // Registration: user-defined data, the registration ID "1111".
  rzchckbxRegEn.SetChecked(true);
  Fill(cbbRegSnd, CatalogueItems({"lang_cbbRegSnd0", "lang_cbbRegSnd1"}), 0);
  const bool meid = family_.HardwareSign == THdVerSign::HdKind1;
  Fill(cbbRegTp,
       CatalogueItems({"lang_cbbRegTp0", meid ? "lang_cbbRegTp1_MEID" : "lang_cbbRegTp1_IMEI", "lang_cbbRegTp2",
                       "lang_cbbRegTp3", "lang_cbbRegTp4"}),
       4);
  Fill(cbbRegDt, {"", "", "1111", "", ""}, 4);
  edtCloudPa.SetMaxLength(8);
  edtCloudPa.SetVisible(false);
  rzchckbxRegDtHex.SetVisible(false);  // only for user-defined data in NET mode
  lblUdcId.SetVisible(false);
  edtUdcId.SetVisible(false);

  // HTTP client.
  Fill(cbbHTPTP, Items(kHttpMethodItems), 1);
  edtHTPSVIP.SetText(kDefaultHttpHost);
  edtHTPSVPort.SetText(kDefaultHttpPort);
  edtHtpTo.SetText("10");
  rzchckbxHtpFlt.SetChecked(true);

  // SMS.
  edtDSTNUM.SetText("10086");
  rzchckbxSMSFLT.SetChecked(true);

  // The module's serial line: 115200, 8, 1, NONE, NFC.
  Fill(cbbBaud, Items(kBaudRateItems), 10);
  Fill(cbbD, Items(kDataBitsItems), 1);
  Fill(cbbS, Items(kStopBitsItems), 0);
  Fill(cbbP, Items(kParityItems), 0);
  Fill(cbbFlow, Items(kModuleFlowItems), 0);
  cbbFlow.SetVisible(false);
  lblFlow.SetVisible(false);  // the label of a hidden list
  edtUARTFT.SetText("50");
  edtUARTFL.SetText("1024");

  // Advanced parameters, hidden with their box unticked.
  rzgrpbxMore.SetVisible(false);
  rzchckbxE.SetChecked(true);
  lbledtCmdPw.SetText("harbor7key.nx");
  // The password is read off the screen only on request.
  lbledtCmdPw.SetConcealed(true);
  lbledtApn.SetText("CMNET,,");

  // Command group and console.
  btnCNUM.SetVisible(false);
  rzpbWhile.SetVisible(false);
  edtDialogHex.SetVisible(false);
  rztlbrSendTpye.SetVisible(false);
  RzEdit1.SetText("86");
  mniCtrlEnter.SetChecked(true);
}

void TFrm_Main::WireReactions() {
  for (TRadioButton* button : workModeGroup_.Buttons()) {
    button->OnClick = [this](TRadioButton& sender) { rbWkmokClick(*this, sender); };
  }
  for (TCheckBox* box : {&rzchckbxSktA, &rzchckbxSktB, &rzchckbxHeartEn, &rzchckbxRegEn, &rzchckbxMore,
                         &rzchckbxSktC, &rzchckbxSktD}) {
    box->OnClick = [this](TCheckBox& sender) { rzchckbxEnableClick(*this, sender); };
  }
  for (TCheckBox* box : {&rzchckbxHeartDtHex, &rzchckbxRegDtHex}) {
    box->OnClick = [this](TCheckBox& sender) { rzchckbxHexClick(*this, sender); };
  }
  for (TComboBox* list : {&cbbProtocolA, &cbbProtocolB, &cbbProtocolC, &cbbProtocolD}) {
    list->OnChange = [this](TComboBox& sender) { cbbProtocolChange(*this, sender); };
  }
  cbbRegTp.OnChange = [this](TComboBox&) { cbbRegTpChange(*this); };
  btnShowCmdPw.OnClick = [this](TCheckBox& sender) { lbledtCmdPw.SetConcealed(!sender.Checked()); };

  for (TMenuItem* item : {&mni_Exit, &mni_Cn, &mni_En, &mni_About, &mni_Hint, &mni_Up, &mni_WorkOrder}) {
    item->OnClick = [this](TMenuItem& sender) { mni_MenuClick(*this, sender); };
  }
  N1.OnClick = [this](TMenuItem&) { N1Click(*this); };
  for (TMenuItem* item : {&mniEnter, &mniCtrlEnter, &mniAutoCR}) {
    item->OnClick = [this](TMenuItem& sender) { pmSendClick(*this, sender); };
  }
  for (TMenuItem* item : {&mniAtCmd, &mniSms}) {
    item->OnClick = [this](TMenuItem& sender) { pmSendTypeClick(*this, sender); };
  }
}

}  // namespace dtu
