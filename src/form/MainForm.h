/*
 * Declares the window as a class whose members are the controls themselves. Each control is built
 * with controls_ and its own name, so lookups by name through FindControl and Find reach it.
 * Member order matters: family_, log_, controls_ and workModeGroup_ are declared, and so
 * constructed, before the public controls, which register in them while being constructed. Socket
 * and the RegDataSlot pair give structured access to controls that the parameter table otherwise
 * reaches by name. Services lets reactions reach outside the window.
 */
#pragma once
// The main window as a toolkit-free model: every control that the logic reads
// or writes, under the window's own names (a Qt view uses them as objectName),
// with the reactions wired that tie them together. The controls are the
// storage of the module parameters.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/DialogLogSink.h"
#include "form/Controls.h"
#include "form/Menus.h"
#include "vocab/ModuleFamily.h"

namespace dtu {

// What the window asks of its surroundings; the view fills these in. Any of
// them may be left empty, which makes the request do nothing.
struct TWindowServices {
  std::function<void(const std::string& message)> ShowMessage;  // a message box
  // Given the catalogue's download and work-order addresses by the help menu, and kResellerWebPage
  // by N1 when that text is not empty.
  std::function<void(const std::string& address)> OpenDocument;  // the system's "open"
  // Run by mni_Exit's click.
  std::function<void()> CloseMainWindow;
  std::function<void()> ShowAbout;  // show modal, or bring to front when showing
};

class TFrm_Main {
 public:
  // Builds the initial state before wiring reactions, so the defaults set there run no reactions.
  // It then sets the menu keys and runs the registration-type reaction once by hand.
  explicit TFrm_Main(IDialogLog& log);
  TFrm_Main(const TFrm_Main&) = delete;
  TFrm_Main& operator=(const TFrm_Main&) = delete;

  TModuleFamily& Family() { return family_; }
  const TModuleFamily& Family() const { return family_; }
  IDialogLog& Log() const { return log_; }
  // Filled in by the view after construction. The menu reactions test each member for emptiness
  // before calling it.
  TWindowServices Services;

  // A reply ends soon after its complete answer (Cfg.ini [System]
  // FastReplies "ON", the default); off, only after the read interval, for a
  // module that pauses in the middle of an answer. Taken at each port open.
  bool FastReplies = true;

  // Every control, menu and action, in creation order.
  const std::vector<TControl*>& Controls() const { return controls_.All(); }
  TControl* FindControl(std::string_view name) const { return controls_.Find(name); }
  template <typename T>
  T* Find(std::string_view name) const {
    // dynamic_cast yields nullptr both for an unknown name and for a control of another type, so
    // callers test one result for both cases.
    return dynamic_cast<T*>(FindControl(name));
  }

  // 0 NET, 1 HTTPD, 2 SMS, 3 UDC, 4 none selected.
  int CurrentWorkMode() const;

  // RegDataSlots: the five items of cbbRegDt, one registration data text per
  // registration type. Writing a slot keeps the selected index.
  static constexpr int kRegDataSlotCount = 5;
  // The slot is passed straight to ItemText. Valid slots are 0 to kRegDataSlotCount - 1, and
  // SetInitialState fills cbbRegDt with five items.
  std::string RegDataSlot(int slot) const { return cbbRegDt.ItemText(slot); }
  void SetRegDataSlot(int slot, std::string_view text) { cbbRegDt.SetItemText(slot, text); }

  // The controls of one socket; index 0..3 for A..D (clamped).
  struct TSocketControls {
    // The members are references, so a value returned by Socket can be used only while the window
    // lives and cannot be pointed at other controls.
    TGroupBox& Group;
    TCheckBox& Enable;
    TComboBox& Protocol;
    TEdit& Addr;
    TEdit& Port;
    TComboBox& LinkType;
    TEdit& TimeOut;
  };
  // The index is clamped first, so -1 gives socket A and 9 gives socket D. The method is non-const
  // because it hands out writable references.
  TSocketControls Socket(int index);

 private:
  // Read by SetInitialState when filling cbbRegTp: HardwareSign decides whether the second
  // registration type uses MEID or IMEI wording.
  TModuleFamily family_;
  // Held by reference: the caller must keep the log alive as long as the window.
  IDialogLog& log_;
  TControlList controls_;  // declared before the controls, which register in it
  // Must precede the four work-mode radio buttons, which join it on construction. WireReactions
  // later walks its Buttons to attach the work-mode click.
  TRadioGroup workModeGroup_;

  void SetInitialState();
  void WireReactions();
  void SetMenuKeys();

 public:
  // Window and application.
  TWindow Frm_Main{controls_, "Frm_Main"};
  // mni_Hint's click turns the application's hints on and off through this control.
  TApplicationControl Application{controls_, "Application"};

  // Main menu.
  TMenu mm1{controls_, "mm1"};
  // The third argument is the parent container, which must already be constructed. Declaration
  // order here provides that order.
  TMenuItem mni_File{controls_, "mni_File", mm1};
  TMenuItem mni_Exit{controls_, "mni_Exit", mni_File};
  TMenuItem mni_Lang{controls_, "mni_Lang", mm1};
  // mni_Cn and mni_En share radio group 1 under mni_Lang, so ticking one clears the other.
  TMenuItem mni_Cn{controls_, "mni_Cn", mni_Lang, 0, {.RadioItem = true, .GroupIndex = 1}};
  TMenuItem mni_En{controls_, "mni_En", mni_Lang, 0, {.RadioItem = true, .GroupIndex = 1}};
  TMenuItem mni_Help{controls_, "mni_Help", mm1};
  TMenuItem mni_About{controls_, "mni_About", mni_Help};
  TMenuItem mni_Hint{controls_, "mni_Hint", mni_Help};
  TMenuItem mni_Up{controls_, "mni_Up", mni_Help};
  TMenuItem mni_WorkOrder{controls_, "mni_WorkOrder", mni_Help};
  // Its click opens kResellerWebPage, and does nothing while that text is empty.
  TMenuItem N1{controls_, "N1", mm1};

  // Port tool bar.
  TLabel lblOpenCom{controls_, "lblOpenCom"};
  TComboBox cbbOpenCom{controls_, "cbbOpenCom"};
  TLabel lblOpenBaud{controls_, "lblOpenBaud"};
  TComboBox cbbOpenBaud{controls_, "cbbOpenBaud"};
  TLabel lblOpenPDS{controls_, "lblOpenPDS"};
  TComboBox cbbOpenP{controls_, "cbbOpenP"};
  TComboBox cbbOpenD{controls_, "cbbOpenD"};
  TComboBox cbbOpenS{controls_, "cbbOpenS"};
  TLabel lblOpenFlow{controls_, "lblOpenFlow"};
  TComboBox cbbOpenFlow{controls_, "cbbOpenFlow"};
  TButton btnOpenClose{controls_, "btnOpenClose", 1};
  TButton btnFwUp{controls_, "btnFwUp", 3};
  TButton btnFwUpOpt{controls_, "btnFwUpOpt"};
  TMenu pmFwUpOpt{controls_, "pmFwUpOpt"};
  // AutoCheck: a click flips its tick before OnClick runs. SetInitialState ticks it at start.
  TMenuItem mniOverRestart{controls_, "mniOverRestart", pmFwUpOpt, 0, {.AutoCheck = true}};
  TMenuItem ShowDataStream{controls_, "ShowDataStream", pmFwUpOpt, 0, {.AutoCheck = true}};
  TLabel Label1{controls_, "Label1"};

  // Work-mode group.
  TGroupBox rzgrpbxWkmod{controls_, "rzgrpbxWkmod"};
  TRadioButton rbNetTran{controls_, "rbNetTran", workModeGroup_, 0};
  TRadioButton rbHttpd{controls_, "rbHttpd", workModeGroup_, 1};
  TRadioButton rbSmsTran{controls_, "rbSmsTran", workModeGroup_, 2};
  TRadioButton rbUdc{controls_, "rbUdc", workModeGroup_, 0};
  TImage imgWkMod{controls_, "imgWkMod"};
  TImage imgCKZD{controls_, "imgCKZD"};
  TImage imgGIF{controls_, "imgGIF"};

  // Parameter group and its pages.
  TGroupBox rzgrpbxPara{controls_, "rzgrpbxPara"};
  TPageControl rzpgcntrlPara{controls_, "rzpgcntrlPara"};
  TTabSheet rztbshtNetTran{controls_, "rztbshtNetTran"};
  TTabSheet rztbshtHttpd{controls_, "rztbshtHttpd"};
  TTabSheet rztbshtSmsTran{controls_, "rztbshtSmsTran"};
  TScrollBox advscrlbxPara{controls_, "advscrlbxPara"};

  // Page 0: sockets. Group check box tags: A 1, B 2, C 6, D 7; protocol tags 1..4.
  TGroupBox rzgrpbxSktA{controls_, "rzgrpbxSktA"};
  TCheckBox rzchckbxSktA{controls_, "rzchckbxSktA", 1};
  TLabel lblIpAndPortA{controls_, "lblIpAndPortA"};
  TComboBox cbbProtocolA{controls_, "cbbProtocolA", 1};
  TEdit edtAddrA{controls_, "edtAddrA"};
  TEdit edtPortA{controls_, "edtPortA"};
  TLabel lblLinkTpyeA{controls_, "lblLinkTpyeA"};
  TComboBox cbbASL{controls_, "cbbASL"};
  TLabel lblSockATo{controls_, "lblSockATo"};
  TEdit edtSockATo{controls_, "edtSockATo"};

  TGroupBox rzgrpbxSktB{controls_, "rzgrpbxSktB"};
  TCheckBox rzchckbxSktB{controls_, "rzchckbxSktB", 2};
  TLabel lblIpAndPortB{controls_, "lblIpAndPortB"};
  TComboBox cbbProtocolB{controls_, "cbbProtocolB", 2};
  TEdit edtAddrB{controls_, "edtAddrB"};
  TEdit edtPortB{controls_, "edtPortB"};
  TLabel lblLinkTpyeB{controls_, "lblLinkTpyeB"};
  TComboBox cbbBSL{controls_, "cbbBSL"};
  TLabel lblSockBTo{controls_, "lblSockBTo"};
  TEdit edtSockBTo{controls_, "edtSockBTo"};

  TGroupBox rzgrpbxSktC{controls_, "rzgrpbxSktC"};
  TCheckBox rzchckbxSktC{controls_, "rzchckbxSktC", 6};
  TLabel lblIpAndPortC{controls_, "lblIpAndPortC"};
  TComboBox cbbProtocolC{controls_, "cbbProtocolC", 3};
  TEdit edtAddrC{controls_, "edtAddrC"};
  TEdit edtPortC{controls_, "edtPortC"};
  TLabel lblLinkTpyeC{controls_, "lblLinkTpyeC"};
  TComboBox cbbCSL{controls_, "cbbCSL"};
  TLabel lblSockCTo{controls_, "lblSockCTo"};
  TEdit edtSockCTo{controls_, "edtSockCTo"};

  TGroupBox rzgrpbxSktD{controls_, "rzgrpbxSktD"};
  TCheckBox rzchckbxSktD{controls_, "rzchckbxSktD", 7};
  TLabel lblIpAndPortD{controls_, "lblIpAndPortD"};
  TComboBox cbbProtocolD{controls_, "cbbProtocolD", 4};
  TEdit edtAddrD{controls_, "edtAddrD"};
  TEdit edtPortD{controls_, "edtPortD"};
  TLabel lblLinkTpyeD{controls_, "lblLinkTpyeD"};
  TComboBox cbbDSL{controls_, "cbbDSL"};
  TLabel lblSockDTo{controls_, "lblSockDTo"};
  TEdit edtSockDTo{controls_, "edtSockDTo"};

  TCheckBox rzchckbxSOCKIND{controls_, "rzchckbxSOCKIND"};

  // Page 0: heartbeat.
  TGroupBox rzgrpbxHeart{controls_, "rzgrpbxHeart"};
  TCheckBox rzchckbxHeartEn{controls_, "rzchckbxHeartEn", 3};
  TLabel lblHeartTm{controls_, "lblHeartTm"};
  TEdit edtHeartTm{controls_, "edtHeartTm"};
  TLabel lblHeartDt{controls_, "lblHeartDt"};
  TEdit edtHeartDt{controls_, "edtHeartDt"};
  // SettingsFromForm copies its tick into TSettings.HeartDtHex, and a click runs rzchckbxHexClick.
  // rzchckbxRegDtHex does the same for RegDtHex.
  TCheckBox rzchckbxHeartDtHex{controls_, "rzchckbxHeartDtHex", 1};
  TLabel lblHeartSnd{controls_, "lblHeartSnd"};
  TComboBox cbbHeartSnd{controls_, "cbbHeartSnd"};

  // Page 0: registration.
  TGroupBox rzgrpbxReg{controls_, "rzgrpbxReg"};
  TCheckBox rzchckbxRegEn{controls_, "rzchckbxRegEn", 4};
  TLabel lblRegSnd{controls_, "lblRegSnd"};
  TComboBox cbbRegSnd{controls_, "cbbRegSnd"};
  TLabel lblRegTp{controls_, "lblRegTp"};
  TComboBox cbbRegTp{controls_, "cbbRegTp"};
  TLabel lblRegDt{controls_, "lblRegDt"};
  // An editable list whose five items are the RegDataSlots. ApplyToForm stores slot-bearing
  // registration rows through it as a token choice.
  TComboBox cbbRegDt{controls_, "cbbRegDt", 0, /*editable=*/true};
  // Limited to eight characters and hidden at start.
  TEdit edtCloudPa{controls_, "edtCloudPa"};
  TCheckBox rzchckbxRegDtHex{controls_, "rzchckbxRegDtHex", 2};
  TLabel lblUdcId{controls_, "lblUdcId"};
  TEdit edtUdcId{controls_, "edtUdcId"};

  // Page 1: HTTP client.
  TLabel lblHTPTP{controls_, "lblHTPTP"};
  TComboBox cbbHTPTP{controls_, "cbbHTPTP"};
  TLabel lblHTPURL{controls_, "lblHTPURL"};
  TEdit edtHTPURL{controls_, "edtHTPURL"};
  TLabel lblHTPSVIP{controls_, "lblHTPSVIP"};
  TEdit edtHTPSVIP{controls_, "edtHTPSVIP"};
  TLabel lblHTPSVPort{controls_, "lblHTPSVPort"};
  TEdit edtHTPSVPort{controls_, "edtHTPSVPort"};
  TLabel lblHTPHD{controls_, "lblHTPHD"};
  TEdit edtHTPHD{controls_, "edtHTPHD"};
  TLabel lblHtpTo{controls_, "lblHtpTo"};
  TEdit edtHtpTo{controls_, "edtHtpTo"};
  TCheckBox rzchckbxHtpFlt{controls_, "rzchckbxHtpFlt"};

  // Page 2: SMS.
  TLabel lblDSTNUM{controls_, "lblDSTNUM"};
  TEdit edtDSTNUM{controls_, "edtDSTNUM"};
  TCheckBox rzchckbxSMSFLT{controls_, "rzchckbxSMSFLT"};
  TCheckBox rzchckbxSMSPH{controls_, "rzchckbxSMSPH"};

  // Global parameters.
  TGroupBox rzgrpbxBase{controls_, "rzgrpbxBase"};
  TScrollBox advscrlbxBase{controls_, "advscrlbxBase"};
  TGroupBox rzgrpbxUart{controls_, "rzgrpbxUart"};
  TLabel lblUart{controls_, "lblUart"};
  TLabel lblBaud{controls_, "lblBaud"};
  TComboBox cbbBaud{controls_, "cbbBaud"};
  TLabel lblPDS{controls_, "lblPDS"};
  TComboBox cbbD{controls_, "cbbD"};
  TComboBox cbbS{controls_, "cbbS"};
  TComboBox cbbP{controls_, "cbbP"};
  TLabel lblFlow{controls_, "lblFlow"};
  TComboBox cbbFlow{controls_, "cbbFlow"};
  TLabel lblUARTFT{controls_, "lblUARTFT"};
  TEdit edtUARTFT{controls_, "edtUARTFT"};
  TLabel lblUARTFL{controls_, "lblUARTFL"};
  TEdit edtUARTFL{controls_, "edtUARTFL"};
  // Its tick becomes TSettings.ShowMore. A click runs the same enable reaction as the socket,
  // heartbeat and registration boxes.
  TCheckBox rzchckbxMore{controls_, "rzchckbxMore", 5};
  TGroupBox rzgrpbxMore{controls_, "rzgrpbxMore"};
  TCheckBox rzchckbxRFC{controls_, "rzchckbxRFC"};
  TCheckBox rzchckbxE{controls_, "rzchckbxE"};
  TEdit lbledtCmdPw{controls_, "lbledtCmdPw", TControlKind::LabeledEdit};  // concealed unless shown
  TCheckBox btnShowCmdPw{controls_, "btnShowCmdPw"};  // a toggle button: ticked shows the password
  TEdit lbledtStMsg{controls_, "lbledtStMsg", TControlKind::LabeledEdit};
  TEdit lbledtApn{controls_, "lbledtApn", TControlKind::LabeledEdit};

  // Command group.
  TGroupBox rzgrpbxDo{controls_, "rzgrpbxDo"};
  TButton btnAskAll{controls_, "btnAskAll", 10};
  TButton btnSetAll{controls_, "btnSetAll", 11};
  TButton btnPPPA{controls_, "btnPPPA", 12};
  TButton btnENTM{controls_, "btnENTM", 13};
  TButton btnH{controls_, "btnH", 16};
  TButton btnZ{controls_, "btnZ", 17};
  TButton btnVER{controls_, "btnVER", 18};
  TButton btnCFGTF{controls_, "btnCFGTF", 19};
  TButton btnRELD{controls_, "btnRELD", 20};
  TButton btnCLEAR{controls_, "btnCLEAR", 21};
  TButton btnCNUM{controls_, "btnCNUM", 22};
  TButton btnCSQ{controls_, "btnCSQ", 23};
  TProgressBar rzpbWhile{controls_, "rzpbWhile"};
  TTextPane edtDialog{controls_, "edtDialog"};
  TTextPane edtDialogHex{controls_, "edtDialogHex"};

  // Console.
  TToolBar rztlbrSendTpye{controls_, "rztlbrSendTpye"};
  TLabel lblReTelNum{controls_, "lblReTelNum"};
  TEdit RzEdit1{controls_, "RzEdit1"};
  TEdit edtReTelNum{controls_, "edtReTelNum"};
  TEdit edtSend{controls_, "edtSend", TControlKind::Memo};
  TButton btnSendTpye{controls_, "btnSendTpye", 0};
  TButton btnSend{controls_, "btnSend"};
  TButton btnSetSendKey{controls_, "btnSetSendKey"};
  TMenu pmSend{controls_, "pmSend"};
  // Tags 1 and 2 are what pmSendClick switches on. Radio grouping is checked per parent, so group
  // 1 here is independent of mni_Lang's group 1.
  TMenuItem mniEnter{controls_, "mniEnter", pmSend, 1, {.RadioItem = true, .GroupIndex = 1}};
  TMenuItem mniCtrlEnter{controls_, "mniCtrlEnter", pmSend, 2, {.RadioItem = true, .GroupIndex = 1}};
  // The separator still counts as an item of pmSend for ItemAt.
  TMenuItem mniSendSep{controls_, "mniSendSep", pmSend, 0, {.Separator = true}};
  // Tag 3 falls to pmSendClick's default, so a click changes only its own AutoCheck tick.
  TMenuItem mniAutoCR{controls_, "mniAutoCR", pmSend, 3, {.AutoCheck = true}};
  TMenu pmSendType{controls_, "pmSendType"};
  // Tags 1 and 2 choose the send type in pmSendTypeClick, which copies the tag onto btnSendTpye.
  TMenuItem mniAtCmd{controls_, "mniAtCmd", pmSendType, 1};
  TMenuItem mniSms{controls_, "mniSms", pmSendType, 2};
  TMenu pmCls{controls_, "pmCls"};
  TMenuItem mniCopy{controls_, "mniCopy", pmCls};
  TMenuItem mniPaste{controls_, "mniPaste", pmCls};
  TMenuItem mniSelectAll{controls_, "mniSelectAll", pmCls};
  TMenuItem mniClsSep{controls_, "mniClsSep", pmCls, 0, {.Separator = true}};
  TMenuItem mniClear{controls_, "mniClear", pmCls};
  // Starts on Ctrl+Enter while actCR starts on Enter, matching mniCtrlEnter being ticked at start.
  // pmSendClick swaps the two keys.
  TAction actSend{controls_, "actSend", TShortCut::CtrlEnter};
  TAction actCR{controls_, "actCR", TShortCut::Enter};
  TAction actCls{controls_, "actCls", TShortCut::CtrlDelete};
  TAction edtslctlAll{controls_, "edtslctlAll", TShortCut::CtrlA};
  TAction edtcpy{controls_, "edtcpy", TShortCut::CtrlC};
  TAction edtpst{controls_, "edtpst", TShortCut::CtrlV};
};

}  // namespace dtu
