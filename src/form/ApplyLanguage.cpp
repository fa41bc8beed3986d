// ApplyLanguage: the texts of the current language into the whole window.
// Every call rewrites every text, so the result depends only on the language,
// the table's rows and the window's state.
#include <string>

#include "lang/LangTable.h"
#include "support/Gbk.h"
#include "support/Version.h"
#include "form/MainForm.h"
#include "form/MenuReactions.h"
#include "form/Reactions.h"
#include "form/StoreOps.h"
#include "form/WindowTexts.h"

namespace dtu {
namespace {

void ApplyMenuTexts(TFrm_Main& form) {
  SetMenuItemText(form.mm1, 0, "lang_Menu_File");
  SetMenuItemText(form.mni_File, 0, "lang_Menu_Quit");
  SetMenuItemText(form.mm1, 1, "lang_Menu_Lang");
  SetMenuItemText(form.mni_Lang, 0, "lang_Menu_Cn");
  SetMenuItemText(form.mni_Lang, 1, "lang_Menu_En");
  SetMenuItemText(form.mm1, 2, "lang_Menu_Help");
  SetMenuItemText(form.mni_Help, 0, "lang_Menu_About");
  SetMenuItemText(form.mni_Help, 1, "lang_Menu_Hint");
  SetMenuItemText(form.mni_Help, 2, "lang_Menu_Version");
  SetMenuItemText(form.mni_Help, 3, "lang_Menu_WorkOrder");
}

void ApplySocketTexts(TFrm_Main& form) {
  static constexpr std::string_view kLetters[] = {"A", "B", "C", "D"};
  TLabel* ipAndPort[] = {&form.lblIpAndPortA, &form.lblIpAndPortB, &form.lblIpAndPortC, &form.lblIpAndPortD};
  TLabel* linkType[] = {&form.lblLinkTpyeA, &form.lblLinkTpyeB, &form.lblLinkTpyeC, &form.lblLinkTpyeD};
  TLabel* timeOut[] = {&form.lblSockATo, &form.lblSockBTo, &form.lblSockCTo, &form.lblSockDTo};
  for (int i = 0; i < 4; ++i) {
    TFrm_Main::TSocketControls socket = form.Socket(i);
    SetSocketCaption(socket.Enable, "lang_rzchckbxSkt", kLetters[i]);
    SetCaptionText(*ipAndPort[i], "lang_lblIpAndPort");
    SetCaptionText(*linkType[i], "lang_lblLinkTpye");
    SetComboItemText(socket.LinkType, 0, "lang_cbbASL0");
    SetComboItemText(socket.LinkType, 1, "lang_cbbASL1");
    SetCaptionText(*timeOut[i], "lang_OverTimeS");
  }
}

void ApplyConsoleTexts(TFrm_Main& form) {
  SetCaptionText(form.lblReTelNum, "lang_lblReTelNum");
  SetCaptionText(form.btnSend, "lang_btnSend");
  pmSendTypeClick(form, form.mniAtCmd);
  SetMenuItemText(form.pmSendType, 0, "lang_pmSendType0");
  SetMenuItemText(form.pmSendType, 1, "lang_pmSendType1");
  SetMenuItemText(form.pmSend, 0, "lang_pmSend0");
  SetMenuItemText(form.pmSend, 1, "lang_pmSend1");
  SetMenuItemText(form.pmSend, 3, "lang_pmSend3");
  SetMenuItemText(form.pmCls, 0, "lang_pmCls0");
  SetMenuItemText(form.pmCls, 1, "lang_pmCls1");
  SetMenuItemText(form.pmCls, 2, "lang_pmCls2");
  SetMenuItemText(form.pmCls, 4, "lang_pmCls4");
  SetMenuItemText(form.pmFwUpOpt, 0, "lang_pmFwUpOpt0");
  SetMenuItemText(form.pmFwUpOpt, 1, "lang_pmFwUpOpt1");
}

// The password's show button is the window's own addition, without a row in
// the catalogue (whose rows lang.txt repeats one for one): its two texts
// follow the language here.
void ApplyShowPasswordTexts(TFrm_Main& form) {
  const bool chinese = IsChineseNow();
  form.btnShowCmdPw.SetCaption(chinese ? Gbk("显示") : "Show");
  form.btnShowCmdPw.SetHint(chinese ? Gbk("显示命令密码") : "Show the command password");
}

void ApplyHints(TFrm_Main& form) {
  for (TControl* c : {&form.cbbOpenBaud, &form.cbbOpenP, &form.cbbOpenD, &form.cbbOpenS, &form.cbbOpenFlow}) {
    SetHintText(*c, "hint_cbbOpenUart");
  }
  for (TControl* c : {&form.cbbBaud, &form.cbbFlow, &form.cbbP, &form.cbbD, &form.cbbS}) {
    SetHintText(*c, "hint_cbbUart");
  }
  SetHintText(form.imgCKZD, "hint_cbbUart");
  SetHintText(form.rzchckbxSktA, "hint_chkEn");
  SetHintText(form.rzchckbxHeartDtHex, "hint_chkHex");
  SetHintText(form.rzchckbxRegDtHex, "hint_chkHex");
  SetHintText(form.imgGIF, "hint_imgGif");
}

}  // namespace

void ApplyLanguage(TFrm_Main& form) {
  // The command group's resize handler only lays out; the view does that.
  // Window and application titles.
  form.Frm_Main.SetCaption(LangText("lang_Main_Title") + " V" + FileVersionText());
  form.Application.SetCaption(LangText("lang_Main_AppTitle"));

  // Banner and parameter group caption; UDC mode keeps its banner.
  for (TRadioButton* button : {&form.rbNetTran, &form.rbHttpd, &form.rbSmsTran}) {
    if (button->Checked()) {
      rbWkmokClick(form, *button);
      break;
    }
  }

  // Main menu by position; the two address keys are only looked up.
  ApplyMenuTexts(form);
  LangText("lang_Menu_DownUrl");
  LangText("lang_Menu_WorkOrderUrl");

  // The start lines, again at every call.
  for (std::string_view key : {"info_Start0", "info_Start1", "info_Start2", "info_Start3", "info_Start4",
                               "info_Start5"}) {
    form.Log().LogInfo(LangText(key));
  }

  // Port tool bar.
  for (auto [label, key] : {std::pair<TLabel*, std::string_view>{&form.lblOpenCom, "lang_lblOpenCom"},
                            {&form.lblOpenBaud, "lang_lblOpenBaud"},
                            {&form.lblOpenPDS, "lang_lblOpenPDS"},
                            {&form.lblOpenFlow, "lang_lblOpenFlow"}}) {
    SetLabelTextAndHint(*label, key, "hint_cbbOpenUart");
  }
  if (form.btnOpenClose.Tag() == 1) SetCaptionText(form.btnOpenClose, "lang_btnOpen");
  if (form.btnOpenClose.Tag() == 2) SetCaptionText(form.btnOpenClose, "lang_btnClose");
  SetCaptionText(form.btnFwUp, "lang_btnFwUp");

  // Work-mode group.
  SetCaptionText(form.rzgrpbxWkmod, "lang_rzgrpbxWkmod");
  SetCaptionText(form.rbNetTran, "lang_rbNetTran");
  SetCaptionText(form.rbUdc, "lang_rbUdc");
  SetCaptionText(form.rbHttpd, "lang_rbHttpd");
  SetCaptionText(form.rbSmsTran, "lang_rbSmsTran");
  SetParamGroupCaption(form, form.CurrentWorkMode());

  // Sockets.
  ApplySocketTexts(form);

  // Heartbeat.
  SetCaptionText(form.rzchckbxHeartEn, "lang_rzchckbxHeartEn");
  SetCaptionText(form.lblHeartTm, "lang_lblHeartTm");
  SetCaptionText(form.lblHeartDt, "lang_lblHeartDt");
  SetCaptionText(form.lblHeartSnd, "lang_lblHeartSnd");
  SetComboItemText(form.cbbHeartSnd, 0, "lang_cbbHeartSnd0");
  SetComboItemText(form.cbbHeartSnd, 1, "lang_cbbHeartSnd1");

  // Registration; item 1 of the type list follows the hardware family.
  SetCaptionText(form.rzchckbxRegEn, "lang_rzchckbxRegEn");
  SetCaptionText(form.lblRegSnd, "lang_lblRegSnd");
  SetComboItemText(form.cbbRegSnd, 0, "lang_cbbRegSnd0");
  SetComboItemText(form.cbbRegSnd, 1, "lang_cbbRegSnd1");
  SetCaptionText(form.lblRegTp, "lang_lblRegTp");
  SetComboItemText(form.cbbRegTp, 0, "lang_cbbRegTp0");
  ApplyHardwareSign(form, form.Family().HardwareSign);
  SetComboItemText(form.cbbRegTp, 2, "lang_cbbRegTp2");
  SetComboItemText(form.cbbRegTp, 3, "lang_cbbRegTp3");
  SetComboItemText(form.cbbRegTp, 4, "lang_cbbRegTp4");
  cbbRegTpChange(form);

  // The socket index switch.
  SetCaptionText(form.rzchckbxSOCKIND, "lang_rzchckbxSOCKIND");

  // HTTPD page.
  SetCaptionText(form.lblHTPTP, "lang_lblHTPTP");
  SetCaptionText(form.lblHTPURL, "lang_lblHTPURL");
  SetCaptionText(form.lblHTPSVIP, "lang_lblHTPSVIP");
  SetCaptionText(form.lblHTPSVPort, "lang_lblHTPSVPort");
  SetCaptionText(form.lblHtpTo, "lang_OverTimeS");
  SetCaptionText(form.lblHTPHD, "lang_lblHTPHD");
  SetCaptionText(form.rzchckbxHtpFlt, "lang_rzchckbxHtpFlt");

  // SMS page.
  SetCaptionText(form.lblDSTNUM, "lang_lblDSTNUM");
  SetCaptionText(form.rzchckbxSMSFLT, "lang_rzchckbxSMSFLT");
  SetCaptionText(form.rzchckbxSMSPH, "lang_rzchckbxSMSPH");

  // Global parameters.
  SetCaptionText(form.rzgrpbxBase, "lang_rzgrpbxBase");
  SetCaptionText(form.lblUart, "lang_lblUart");
  SetCaptionText(form.lblBaud, "lang_lblBaud");
  SetCaptionText(form.lblPDS, "lang_lblOpenPDS");
  SetCaptionText(form.lblFlow, "lang_lblOpenFlow");
  SetCaptionText(form.rzchckbxMore, "lang_rzchckbxMore");
  SetCaptionText(form.rzchckbxRFC, "lang_rzchckbxRFC");
  SetCaptionText(form.lblUARTFT, "lang_lblUARTFT");
  SetCaptionText(form.lblUARTFL, "lang_lblUARTFL");
  SetCaptionText(form.rzchckbxE, "lang_rzchckbxE");
  SetLabelOfEdit(form.lbledtCmdPw, "lang_lbledtCmdPw");
  ApplyShowPasswordTexts(form);
  SetLabelOfEdit(form.lbledtStMsg, "lang_lbledtStMsg");
  SetLabelOfEdit(form.lbledtApn, "lang_lbledtApn");

  // Command group: the key is "lang_" and the button's name.
  SetCaptionText(form.rzgrpbxDo, "lang_rzgrpbxDo");
  for (TButton* button : {&form.btnAskAll, &form.btnSetAll, &form.btnPPPA, &form.btnENTM, &form.btnH, &form.btnZ,
                          &form.btnVER, &form.btnCNUM, &form.btnCFGTF, &form.btnRELD, &form.btnCLEAR,
                          &form.btnCSQ}) {
    SetCaptionText(*button, "lang_" + button->Name());
  }

  // Console: back on the serial send type.
  ApplyConsoleTexts(form);

  // Hints.
  ApplyHints(form);
}

}  // namespace dtu
