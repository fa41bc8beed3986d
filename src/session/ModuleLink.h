#pragma once
// One module on one serial line: the serial component with its connection
// control, the command engine (TCommandEngine) and the firmware upgrade,
// wired together. The window and the command-line tool each hold one; what
// the module says and what is sent reaches them as dialogue lines through
// the log, how runs end through the engine's callbacks. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "session/CommandEngine.h"
#include "session/LineGuard.h"
#include "session/TextPort.h"
#include "serial/Comm.h"
#include "serial/CommControl.h"
#include "support/DialogLogSink.h"
#include "support/MainThread.h"
#include "upgrade/FirmwareUpgrade.h"
#include "vocab/ModuleFamily.h"

namespace dtu {

class TModuleLink {
 public:
  // `family` and the log outlive the link.
  TModuleLink(IMainThread& mainThread, ITimerFactory& timers, IDialogLog& log, TModuleFamily& family);
  ~TModuleLink();
  TModuleLink(const TModuleLink&) = delete;
  TModuleLink& operator=(const TModuleLink&) = delete;

  // Opens the line, logging the result as the window does. False:
  // Control().LastOpenFailure() says why.
  bool Open(const TLineOptions& line);
  // The same with the control's current line.
  bool OpenAndReport();
  // Closes, letting queued output reach the line, and logs it.
  void CloseAndReport();
  bool IsOpen() const { return control_.PortIsOpen(); }

  // The device went away: the port is closed and the loss logged.
  std::function<void()> OnPortLost;

  TComm& Comm() { return comm_; }
  TCommControl& Control() { return control_; }
  ITextPort& Port() { return port_; }
  // The silence kept before "+++" (none unless set).
  TLineGuard& Guard() { return guard_; }
  TCommandEngine& CommandEngine() { return engine_; }
  TFirmwareUpgrade& Upgrade() { return upgrade_; }

  // The upgrade's questions and reports; empty: no restart after the
  // transfer, no data stream, no progress shown.
  std::function<bool()> RestartAfterUpgrade;
  std::function<bool()> ShowDataStream;
  std::function<void(bool visible)> OnUpgradeProgressShown;
  std::function<void(int total)> OnUpgradeProgressTotal;
  std::function<void(int position)> OnUpgradeProgressPosition;

 private:
  UpgradeSeams MakeUpgradeSeams();

  TComm comm_;
  IDialogLog& log_;
  TCommControl control_;
  TLineGuard guard_;
  TCommTextPort port_;
  TCommandEngine engine_;
  TFirmwareUpgrade upgrade_;
};

}  // namespace dtu
