#pragma once
// One module on one serial port, driven through the same application core as
// the window: the tool bar's selections, the window's buttons, the console
// and the upgrade button. Each step runs asynchronously on the event loop and
// reports when the core says it is over: the completion line of a run, an
// error reply past the end of the list, the reply block of a console send,
// the upgrade's success line, or a watchdog when the module stays silent.
//
// Every step ends within a bound that follows from the reply time-out T, also
// with a module that never answers, answers too late, sends noise or a reply
// that never ends: each line sent is answered within T (2 T while the run's
// own reply timer is still due), each entry of a run gets one recovery
// through "+++" and "a", and a transfer must move on within 3 T. Only an
// upgrade answers the boot loader; any other step ends when it appears.
//
// With --reconnect, a run or upgrade whose device goes away waits for the
// core to open it again (up to the option's seconds) and then starts over
// from its beginning, once per step.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/CliOptions.h"
#include "support/EventLoop.h"
#include "app/AppCore.h"
#include "app/DialogLog.h"
#include "upgrade/FirmwareUpgrade.h"

namespace dtu::cli {

// An "+ERR:" answer and the text it answered (both GBK, as on the line).
struct TErrorReply {
  std::string Sent;
  std::string Reply;
};

// How a step ended.
struct TStepResult {
  bool Ok = true;
  std::string Failure;                 // why not, in English ("no reply", "connection lost", ...)
  std::vector<TErrorReply> Errors;     // every "+ERR:" answer, in order
  std::string Reply;                   // a console send: the reply block (GBK)
};

class TPortSession : IDialogLogObserver {
 public:
  TPortSession(TEventLoop& loop, std::string port, const TCliOptions& options);
  ~TPortSession() override;
  TPortSession(const TPortSession&) = delete;
  TPortSession& operator=(const TPortSession&) = delete;

  const std::string& Port() const { return port_; }
  TAppCore& Core() { return *core_; }

  // Loads a configuration file into the window's controls with the Cfg.ini
  // rules; the port tool bar is set afterwards by SelectLine.
  void LoadConfiguration(const std::string& path);
  // The same from a file read before.
  void LoadConfiguration(const TIniFile& ini);
  // Sets the port tool bar (and --strict-timing) from the command line.
  // Empty when every setting names an item of its list, else what is wrong.
  std::string SelectLine();
  // The open button. False: OpenFailure() says why, in the system's words.
  bool Open();
  std::string OpenFailure() const;
  // After an open: lines naming other programs that have the port open too.
  const std::vector<std::string>& SharingNotes() const { return core_->PortHandlers().SharingNotes(); }

  // A command button (btnPPPA, btnAskAll, btnSetAll, btnCFGTF, btnZ...): done
  // when its run completes or stops.
  void RunButton(TButton& button, std::function<void(TStepResult)> done);
  // The console's send with the automatic line end: done with the first
  // block that is not the echo of the text.
  void SendConsole(const std::string& text, std::function<void(TStepResult)> done);
  // Selects the image through the upgrade button and waits for the boot
  // loader; done when the transfer finished or stopped.
  void Upgrade(const std::string& imagePath, bool restartAfter, int waitSeconds, std::function<void(TStepResult)> done);
  // Seconds from the boot loader's request to the end of the transfer.
  double UpgradeSeconds() const { return upgradeSeconds_; }

  // The progress bar under the dialog pane: visible, done, total.
  bool ProgressVisible() const;
  int ProgressDone() const;
  int ProgressTotal() const;

  // Every dialog line (GBK) with its colour, for --verbose.
  std::function<void(const TDialogLine& line)> OnDialogLine;
  // What the session does about a lost device, in English, for stderr.
  std::function<void(const std::string& notice)> OnNotice;

 private:
  enum class TStepKind { None, Run, Reply, Upgrade };

  void LineAppended(TDialogPaneId pane, const TDialogLine& line) override;
  void PaneCleared(TDialogPaneId) override {}
  void Received(const char* buffer, std::uint16_t length);
  // False when the step ended at once (the boot loader is there).
  bool Begin(TStepKind kind, std::function<void(TStepResult)> done);
  void CheckEnd(std::string_view block);
  void Finish(bool ok, std::string failure = {});
  void RestartWatchdog();
  void WatchdogFired();
  bool MayRecover();
  void BootLoaderSeen(std::string_view block);
  bool InTransfer() const;
  void StartUpgradeSelection(const std::string& imagePath, bool restartAfter, int waitSeconds);
  void RestartIntoBootLoader();
  void DeviceLost();
  void DeviceBack();
  void Notice(const std::string& text);
  void NoteUnanswered();
  // What came instead of the answer to `sent`, if anything did.
  std::string UnansweredFor(const std::string& sent) const;

  TEventLoop& loop_;
  std::string port_;
  const TCliOptions& options_;
  std::unique_ptr<TAppCore> core_;
  std::unique_ptr<ITimer> watchdog_;

  TStepKind step_ = TStepKind::None;
  std::function<void(TStepResult)> done_;
  std::function<void()> restart_;  // the step from its beginning; empty for one that is not repeated
  bool retried_ = false;           // the step has been started over once
  bool awaitingDevice_ = false;
  TStepResult result_;
  bool completionLogged_ = false;
  bool errorInBlock_ = false;
  bool upgradeSucceeded_ = false;
  bool transferStarted_ = false;
  bool answersBootLoader_ = false;  // only an upgrade does
  bool bootLoaderSeen_ = false;
  bool givenUp_ = false;  // a step failed: the session does nothing more
  std::int32_t recoveredUpTo_ = -1;  // the last list index a recovery covers
  std::pair<TUpgradeState, std::int32_t> transferProgress_{};
  std::chrono::steady_clock::time_point transferStart_;
  double upgradeSeconds_ = 0;
  std::string unanswered_;     // what came last instead of an answer
  std::string unansweredFor_;  // ... to this text
  std::string replyGathered_;  // a console send: what came since
  std::string completionText_;
  std::string upgradeDoneText_;
  // Held by the posted step reports: a session destroyed first drops them.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace dtu::cli
