#include "app/AppCore.h"

#include <algorithm>

#include "app/EngineBinding.h"
#include "form/FormMapper.h"
#include "lang/LangTable.h"
#include "serial/PortDiscovery.h"
#include "app/Lifecycle.h"
#include "form/WindowTexts.h"

namespace dtu {

TAppCore::TAppCore(IMainThread& mainThread, ITimerFactory& timers)
    : mainThread_(mainThread),
      timers_(timers),
      link_(mainThread, timers, dialog_, form_.Family()),
      reconnect_(mainThread, timers, link_.Control(), dialog_) {
  // A set run sends what the window shows when it starts.
  CommandEngine().SettingsSource = [this] { return SettingsFromForm(form_); };
  BindEngineToForm(form_, Sequencer(), Parser(), Scripts());
  WireUpgrade();
  // The port handlers first: WireForm routes the tool bar buttons through the
  // btnSysClick hook, which they fill.
  WireConfigAndPorts();
  WireForm();
}

TAppCore::~TAppCore() {
  portWatcher_.reset();
  portHandlers_->UseReconnect(nullptr);
  reconnect_.OnWaitBegins = nullptr;
  // Nothing may reach the engine while it is taken down.
  CommControl().OnReceive = nullptr;
  CommControl().OnOpening = nullptr;
  Dispatcher().DispatchUpgradeBlock = nullptr;
  // The window's exit: what was sent last (the upgrade's restart command)
  // still reaches the module.
  cm1().ClosePort(TPortClose::Drain);
  if (languageCreated_) FreeLanguage();
}

void TAppCore::WireForm() {
  TFrm_Main& f = form_;
  for (TButton* button : {&f.btnAskAll, &f.btnSetAll, &f.btnPPPA, &f.btnENTM, &f.btnH, &f.btnZ, &f.btnVER,
                          &f.btnCFGTF, &f.btnRELD, &f.btnCLEAR, &f.btnCNUM, &f.btnCSQ}) {
    button->OnClick = [this](TButton& sender) { CommandButtonClick(sender, Engine(), Scripts(), Sequencer()); };
  }
  for (TButton* button : {&f.btnOpenClose, &f.btnFwUp}) {
    button->OnClick = [this](TButton& sender) {
      if (btnSysClick) btnSysClick(sender);
    };
  }
  f.btnSend.OnClick = [this](TButton&) { console_.Send(); };
  f.actSend.OnExecute = [this](TAction&) { console_.Send(); };
  f.actCR.OnExecute = [this](TAction&) { console_.actCRExecute(); };
  f.actCls.OnExecute = [this](TAction&) {
    console_.actClsExecute(console_.FocusedControl ? console_.FocusedControl() : nullptr);
  };
}

std::vector<TPortInfo> TAppCore::ListPorts() const {
  return ConfigSetup.ListPorts ? ConfigSetup.ListPorts() : DiscoverSerialPorts(portHandlers_->Roots);
}

void TAppCore::WireConfigAndPorts() {
  portHandlers_ = std::make_unique<TPortHandlers>(form_, link_, [this] { return ListPorts(); });
  portHandlers_->OnFirmwareUpgrade = [this](TButton&) { SelectFirmwareImage(); };
  portHandlers_->UseReconnect(&reconnect_);
  reconnect_.OnWaitBegins = [this] { StopRunForLostPort(); };
  btnSysClick = [this](TButton& sender) { portHandlers_->btnSysClick(sender); };
  cbbOpenComDropDown = [this] { portHandlers_->cbbOpenComDropDown(); };
  cbbOpenComCloseUp = [this] { portHandlers_->cbbOpenComCloseUp(); };

  LoadConfigFile = [this] {
    TConfigFileSetup setup = ConfigSetup;
    setup.ListPorts = [this] { return ListPorts(); };
    config_ = dtu::LoadConfigFile(form_, setup);
  };
  SaveConfigFile = [this] {
    if (config_) dtu::SaveConfigFile(form_, *config_);
  };
  ReleaseConfigFile = [this] { config_.reset(); };
}

void TAppCore::WireUpgrade() {
  link_.OnUpgradeProgressShown = [this](bool visible) { form_.rzpbWhile.SetVisible(visible); };
  link_.OnUpgradeProgressTotal = [this](int total) { form_.rzpbWhile.SetTotalParts(total); };
  link_.OnUpgradeProgressPosition = [this](int position) { form_.rzpbWhile.SetPartsComplete(position); };
  link_.RestartAfterUpgrade = [this] { return form_.mniOverRestart.Checked(); };
  link_.ShowDataStream = [this] { return form_.ShowDataStream.Checked(); };
}

// A run cannot go on while its device is away, and it is not picked up
// again when the device returns: the module may have restarted meanwhile.
void TAppCore::StopRunForLostPort() {
  if (!Sequencer().tmrRcv().IsActive() && !form_.rzpbWhile.Visible()) return;
  Sequencer().tmrRcv().Stop();
  Orders().ClearOrders();
  Engine().ScriptMode = ScriptNone;
  form_.rzpbWhile.SetVisible(false);
  dialog_.LogError("The run that was under way has stopped; it is not resumed when the device is back: start it again");
}

void TAppCore::SelectFirmwareImage() {
  if (!Upgrade().BeginImageSelection()) return;  // the port is closed: logged
  if (!ChooseFirmwareFile) return;
  const std::optional<std::string> path = ChooseFirmwareFile(Upgrade().DialogTexts());
  if (path) Upgrade().OpenImage(*path);
}

void TAppCore::PortListDropDown() {
  if (cbbOpenComDropDown) cbbOpenComDropDown();
}

void TAppCore::PortListCloseUp() {
  if (cbbOpenComCloseUp) cbbOpenComCloseUp();
}

bool TAppCore::WatchPorts() {
  TWatchSetup setup;
  setup.Roots = DeviceRoots();
  portWatcher_ = std::make_unique<TPortWatcher>(mainThread_, setup);
  portWatcher_->OnChange = [this](const std::vector<TPortEvent>&) {
    portHandlers_->RefreshPortList(portWatcher_->Ports());
  };
  const bool watching = portWatcher_->Start();
  portHandlers_->RefreshPortList(portWatcher_->Ports());
  return watching;
}

bool TAppCore::FormCreate() {
  TFormCreateSteps steps;
  steps.InitLanguage = [this] {
    languageCreated_ = true;  // the table exists even when lang.txt fails
    InitLanguage(LanguageFolder);
  };
  steps.LoadConfigFile = LoadConfigFile;
  steps.ApplyLanguage = [this] { ApplyLanguage(form_); };
  steps.HexMirrorOn = [this] { return dialog_.HexMirrorOn(); };
  steps.CreateOrderList = [this] { Orders().ClearOrders(); };
  steps.LayoutPortToolBar = LayoutPortToolBar;
  const bool created = dtu::FormCreate(form_, steps);
  ShowFirmwareButtons();
  return created;
}

void TAppCore::ShowFirmwareButtons() {
  // Deliberately shown, though the window's design keeps them hidden: the
  // firmware upgrade is reached only through them.
  form_.btnFwUp.SetVisible(true);
  form_.btnFwUpOpt.SetVisible(true);
}

void TAppCore::SetHexMirrorOn(bool on) {
  dialog_.SetHexMirrorOn(on);
  form_.edtDialogHex.SetVisible(on);
}

bool TAppCore::FormClose() {
  TFormCloseSteps steps;
  steps.ReleaseFirmwareFile = [this] { Upgrade().ReleaseImage(); };
  steps.DestroyOrderList = [this] {
    // With the list gone there is no entry left to guard.
    Sequencer().tmrRcv().Stop();
    Orders().ClearOrders();
  };
  steps.SaveConfigFile = SaveConfigFile;
  steps.ReleaseConfigFile = ReleaseConfigFile;
  steps.FreeLanguage = [this] {
    FreeLanguage();
    languageCreated_ = false;
  };
  return dtu::FormClose(form_, steps);
}

}  // namespace dtu
