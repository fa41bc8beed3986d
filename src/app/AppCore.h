#pragma once
// The application core: the main window's model with everything behind it —
// the engine state, the order list, the dialog log, the serial component and
// its connection control, the sequencer and dispatcher, the scripts, the
// reply parser, the console and the firmware upgrade — wired together. A view (the Qt window, a
// test) constructs it with its main thread and timers, runs FormCreate, shows
// the form, and runs FormClose when the window closes.
//
// Everything here runs on the main thread that `mainThread` stands for.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "session/ModuleLink.h"
#include "session/TextPort.h"
#include "form/ConfigFile.h"
#include "support/IniFile.h"
#include "serial/Comm.h"
#include "serial/CommControl.h"
#include "serial/PortInfo.h"
#include "serial/PortWatcher.h"
#include "support/MainThread.h"
#include "app/Console.h"
#include "app/DialogLog.h"
#include "form/MainForm.h"
#include "app/PortHandlers.h"
#include "session/PortReconnect.h"
#include "upgrade/FirmwareUpgrade.h"

namespace dtu {

class TAppCore {
 public:
  // `timers` makes the reply timer tmrRcv and the upgrade's tmrXModemTx;
  // both objects must outlive the core.
  TAppCore(IMainThread& mainThread, ITimerFactory& timers);
  ~TAppCore();
  TAppCore(const TAppCore&) = delete;
  TAppCore& operator=(const TAppCore&) = delete;

  // The creation sequence: language table (from LanguageFolder), Cfg.ini,
  // texts, HTTPD mode, order list, tool bar layout. A failing step is shown
  // through Form().Services.ShowMessage and the others still run. True when
  // none failed. The firmware buttons are shown at its end.
  bool FormCreate();
  // The close sequence: the upgrade's image, order list, Cfg.ini, language
  // table. The serial port stays open.
  bool FormClose();

  // The hex pane: the dialog log's mirroring and edtDialogHex's visibility
  // change together.
  void SetHexMirrorOn(bool on);

  // Where lang.txt is read and written; ends in '/'. Empty: the program's folder.
  std::string LanguageFolder;

  // Where Cfg.ini lives and how serial ports are listed; empty members take
  // the defaults (AppDataFolder(), DiscoverSerialPorts(DeviceRoots())).
  TConfigFileSetup ConfigSetup;
  // Where the system's serial devices are found (the port handlers' roots).
  TDeviceRoots& DeviceRoots() { return portHandlers_->Roots; }

  // Steps and handlers of the creation and close sequences and of the port
  // tool bar. The core fills them with Cfg.ini and the port handlers; a test
  // may replace any of them, and an empty one does nothing.
  std::function<void()> LoadConfigFile;       // Cfg.ini into the controls
  std::function<void()> SaveConfigFile;       // the controls into Cfg.ini
  std::function<void()> ReleaseConfigFile;    // right after saving
  std::function<void()> LayoutPortToolBar;    // keeps Label1 at the tool bar's end
  // The click on btnOpenClose (tags 1 open, 2 close) and btnFwUp (tag 3).
  std::function<void(TButton& sender)> btnSysClick;
  // The port list opening and closing (the view calls PortListDropDown and
  // PortListCloseUp).
  std::function<void()> cbbOpenComDropDown;
  std::function<void()> cbbOpenComCloseUp;

  void PortListDropDown();
  void PortListCloseUp();

  // Follows the serial devices of DeviceRoots() as they come and go: the
  // port box is refreshed in the background and keeps the selected name.
  // False when they cannot be watched (Error() of PortWatcher() says why);
  // the list then refills on drop-down only.
  bool WatchPorts();
  // The watcher WatchPorts made; null before.
  TPortWatcher* PortWatcher() { return portWatcher_.get(); }

  // The firmware button (btnSysClick, tag 3): with the port open, asks the
  // view for an image file through ChooseFirmwareFile and opens it for the
  // upgrade; the transfer starts when the boot loader asks for it.
  void SelectFirmwareImage();
  // The view's file-open dialog with these texts: the chosen path (UTF-8 as
  // the file system has it), or none when the user cancelled.
  std::function<std::optional<std::string>(const FirmwareDialogTexts& texts)> ChooseFirmwareFile;

  TFrm_Main& Form() { return form_; }
  TDialogLog& DialogLog() { return dialog_; }
  TModuleLink& Link() { return link_; }
  TCommandEngine& CommandEngine() { return link_.CommandEngine(); }
  EngineState& Engine() { return CommandEngine().Engine(); }
  TOrderList& Orders() { return CommandEngine().Orders(); }
  TComm& cm1() { return link_.Comm(); }
  TCommControl& CommControl() { return link_.Control(); }
  ITextPort& Port() { return link_.Port(); }
  TSequencer& Sequencer() { return CommandEngine().Sequencer(); }
  TReplyParser& Parser() { return CommandEngine().Parser(); }
  TDispatcher& Dispatcher() { return CommandEngine().Dispatcher(); }
  TScripts& Scripts() { return CommandEngine().Scripts(); }
  TConsole& Console() { return console_; }
  TFirmwareUpgrade& Upgrade() { return link_.Upgrade(); }
  TPortHandlers& PortHandlers() { return *portHandlers_; }
  // Waits for a lost device (60 s by default; WaitSeconds 0 turns it off).
  TPortReconnect& Reconnect() { return reconnect_; }
  ITimerFactory& Timers() { return timers_; }

 private:
  void WireForm();
  void WireConfigAndPorts();
  void ShowFirmwareButtons();
  std::vector<TPortInfo> ListPorts() const;
  void WireUpgrade();
  void StopRunForLostPort();

  IMainThread& mainThread_;
  ITimerFactory& timers_;
  // Declaration order is construction order: each part only refers to the
  // ones above it.
  TDialogLog dialog_;
  TFrm_Main form_{dialog_};
  TModuleLink link_;
  TConsole console_{form_, Engine(), Port(), Sequencer(), dialog_};
  TPortReconnect reconnect_;
  std::unique_ptr<TPortHandlers> portHandlers_;
  std::unique_ptr<TPortWatcher> portWatcher_;  // after the handlers it refreshes: gone before them
  std::unique_ptr<TIniFile> config_;  // from loading Cfg.ini until it is released

  bool languageCreated_ = false;
};

}  // namespace dtu
