/*
 * Builds the application core from its parts and connects them: bytes received on the port go to
 * the dispatcher, the parser runs scripts, and the form's buttons and actions reach the scripts,
 * the console or an outside handler. FormCreate and FormClose hand ordered step lists to the
 * shared lifecycle functions, and languageCreated_ records whether the language table must still
 * be freed when the core is destroyed.
 */
#include "ui/AppCore.h"

#include "lang/LangTable.h"
#include "ui/Lifecycle.h"
#include "ui/WindowTexts.h"

namespace dtu {

TAppCore::TAppCore(IMainThread& mainThread, ITimerFactory& timers)
    : timers_(timers),
      cm1_(mainThread),
      sequencer_(orders_, port_, dialog_, form_.rzpbWhile, timers) {
  // Opening a port sets the reply timer to 5000 ms.
  commControl_.ReplyTimer = &sequencer_.tmrRcv();
  // Every block the comm control receives goes straight to the dispatcher, together with its
  // length.
  commControl_.OnReceive = [this](const char* buffer, std::uint16_t length) {
    dispatcher_.DispatchReceived(buffer, length);
  };
  parser_.RunScriptForMode = [this] { scripts_.RunScriptForMode(); };
  WireForm();
}

TAppCore::~TAppCore() {
  // Nothing may reach the engine while it is taken down.
  commControl_.OnReceive = nullptr;
  // The callback and the timer pointer are cleared before the port closes, so a late receive or
  // timeout cannot reach members that are already being destroyed.
  commControl_.ReplyTimer = nullptr;
  cm1_.ClosePort();
  if (languageCreated_) FreeLanguage();
}

void TAppCore::WireForm() {
  TFrm_Main& f = form_;
  for (TButton* button : {&f.btnAskAll, &f.btnSetAll, &f.btnPPPA, &f.btnENTM, &f.btnH, &f.btnZ, &f.btnVER,
                          &f.btnCFGTF, &f.btnRELD, &f.btnCLEAR, &f.btnCNUM, &f.btnCSQ}) {
    // These twelve command buttons share one handler; btnDoClick tells them apart by the sender it
    // is passed.
    button->OnClick = [this](TButton& sender) { scripts_.btnDoClick(sender); };
  }
  for (TButton* button : {&f.btnOpenClose, &f.btnFwUp}) {
    button->OnClick = [this](TButton& sender) {
      // btnSysClick may be left unset, and then a click on open/close or on firmware upgrade does
      // nothing.
      if (btnSysClick) btnSysClick(sender);
    };
  }
  f.btnSend.OnClick = [this](TButton&) { console_.Send(); };
  f.actSend.OnExecute = [this](TAction&) { console_.Send(); };
  f.actCR.OnExecute = [this](TAction&) { console_.actCRExecute(); };
  f.actCls.OnExecute = [this](TAction&) {
    // Without a FocusedControl callback the clear action receives nullptr.
    console_.actClsExecute(console_.FocusedControl ? console_.FocusedControl() : nullptr);
  };
}

void TAppCore::PortListDropDown() {
  if (cbbOpenComDropDown) cbbOpenComDropDown();
}

void TAppCore::PortListCloseUp() {
  if (cbbOpenComCloseUp) cbbOpenComCloseUp();
}

bool TAppCore::FormCreate() {
  TFormCreateSteps steps;
  steps.InitLanguage = [this] {
    // The flag is set before the language is loaded, so the destructor frees the table even when
    // loading fails partway.
    languageCreated_ = true;  // the table exists even when lang.txt fails
    InitLanguage(LanguageFolder);
  };
  steps.LoadConfigFile = LoadConfigFile;
  steps.ApplyLanguage = [this] { ApplyLanguage(form_); };
  steps.HexMirrorOn = [this] { return dialog_.HexMirrorOn(); };
  steps.CreateOrderList = [this] { orders_.ClearOrders(); };
  steps.LayoutPortToolBar = LayoutPortToolBar;
  return dtu::FormCreate(form_, steps);
}

bool TAppCore::FormClose() {
  TFormCloseSteps steps;
  steps.ReleaseFirmwareFile = ReleaseFirmwareFile;
  steps.DestroyOrderList = [this] {
    // With the list gone there is no entry left to guard.
    sequencer_.tmrRcv().Stop();
    orders_.ClearOrders();
  };
  steps.SaveConfigFile = SaveConfigFile;
  steps.ReleaseConfigFile = ReleaseConfigFile;
  steps.FreeLanguage = [this] {
    FreeLanguage();
    // Clearing the flag here keeps the destructor from freeing the language a second time.
    languageCreated_ = false;
  };
  return dtu::FormClose(form_, steps);
}

}  // namespace dtu
