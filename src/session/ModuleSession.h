#pragma once
// The module session: one module on one serial port, driven through its
// module link for a program without a window (dtuctl, the station): open
// with a line, enter the configuration state, query all into the settings,
// apply the settings, single commands and queries, a console line, and the
// firmware upgrade. The dialogue reaches OnDialogueLine. Each step runs
// asynchronously on the event loop and reports when it is over: the end of
// a run, an error reply past the end of the list, the reply block of a
// console send, the upgrade's success, or a watchdog when the module stays
// silent.
//
// Every step ends within a bound that follows from the reply time-out T, also
// with a module that never answers, answers too late, sends noise or a reply
// that never ends: each line sent is answered within T (2 T while the run's
// own reply timer is still due), each entry of a run gets one recovery
// through "+++" and "a", and a transfer must move on within 3 T. Only an
// upgrade answers the boot loader; any other step ends when it appears.
//
// With ReconnectSeconds, a run or upgrade whose device goes away waits for
// the port to open again (up to that long) and then starts over from its
// beginning, once per step.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/Dialogue.h"
#include "session/ModuleLink.h"
#include "session/PortReconnect.h"
#include "support/EventLoop.h"

namespace dtu {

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
  // An upgrade that allowed it: the wait ended with no sign of a boot
  // loader. The session stays usable (the module may run its application).
  bool NoBootLoader = false;
};

using TStepDone = std::function<void(TStepResult)>;

// A firmware upgrade: the image, and how the boot loader is reached.
struct TUpgradeRequest {
  std::string ImagePath;                          // read from this file, or ...
  std::shared_ptr<const std::string> ImageBytes;  // ... these bytes, named ImagePath
  bool RestartAfter = true;   // the boot loader starts the new application
  bool RestartFirst = false;  // the application first restarts into its boot loader
  bool InConfigState = false;  // ... from the configuration state: "AT+Z" alone
  int WaitSeconds = 0;        // for the boot loader's request; 0 waits for ever
  // The wait ending before any boot loader showed itself is not given up:
  // the step ends with NoBootLoader.
  bool MayFindNoBootLoader = false;
};

struct TSessionOptions {
  int ReplyTimeoutMs = 5000;  // each line's answer; the bound of every step
  int ReconnectSeconds = 0;   // a lost device is waited for this long; 0: not at all
  bool RestartFirst = false;  // an upgrade first restarts the application into its boot loader
  // The silence before each "+++" (see TLineGuard); 0: none.
  int GuardMs = 0;
};

class TModuleSession {
 public:
  TModuleSession(TEventLoop& loop, const TSessionOptions& options);
  virtual ~TModuleSession();
  TModuleSession(const TModuleSession&) = delete;
  TModuleSession& operator=(const TModuleSession&) = delete;

  TModuleLink& Link() { return link_; }
  TModuleFamily& Family() { return family_; }
  TCommandEngine& CommandEngine() { return link_.CommandEngine(); }
  // What a set run sends, and what the module's replies are stored into.
  TSettings& Settings() { return link_.CommandEngine().Settings(); }

  // The line Open uses.
  TLineOptions& Line() { return line_; }
  // False: OpenFailure() says why, in the system's words.
  bool Open();
  std::string OpenFailure() const;
  // The open failed because another program holds the port.
  bool OpenBusy() const;
  void Close();
  // After an open: lines naming other programs that have the port open too.
  const std::vector<std::string>& SharingNotes() const { return sharingNotes_; }

  // The runs; each is done when it completes or stops.
  void EnterConfigState(TStepDone done);  // "+++", "a"
  void QueryAll(TStepDone done);          // the version, then every parameter
  void ApplySettings(TStepDone done);     // the version, then the set script of Settings()
  void SendCommand(std::string_view body, TStepDone done);  // "AT+" body, e.g. "Z", "CFGTF"
  void RunQueries(std::vector<TCmd> cmds, TStepDone done);  // single queries, nothing appended
  // The console's send with the automatic line end: done with the first
  // block that is not the echo of the text.
  void SendConsole(const std::string& text, TStepDone done);
  // Opens the image and waits for the boot loader; done when the transfer
  // finished or stopped.
  void Upgrade(const std::string& imagePath, bool restartAfter, int waitSeconds, TStepDone done);
  void Upgrade(const TUpgradeRequest& request, TStepDone done);
  // Seconds from the boot loader's request to the end of the transfer, also
  // of one that failed; up to now while it is under way.
  double UpgradeSeconds() const;
  // Blocks sent again in the last transfer.
  int UpgradeResends() const;
  // Waits up to `waitSeconds` for a restarted module's application: "+++"
  // until it answers, then "a"; done in the configuration state. "+++" goes
  // again after twice the guard time (at least a quarter of a second) without an
  // answer, and at once (after the guard's silence) when the module shows
  // something, as its start-up message. The boot loader's menu instead
  // ends it as any step.
  void AwaitApplication(int waitSeconds, TStepDone done);

  // The lines the last run sent, in order.
  const std::vector<std::string>& SentLines() { return CommandEngine().Orders().Entries(); }

  // The progress of a run or transfer: shown, done, total.
  bool ProgressVisible() const { return progressVisible_; }
  int ProgressDone() const { return progressDone_; }
  int ProgressTotal() const { return progressTotal_; }

  // The progress of a run or transfer as it moves: done of total.
  std::function<void(int done, int total)> OnProgress;
  // The transfer's blocks as they go out: sent of total, from 0 when the
  // boot loader has asked for the first. Nothing while it is waited for.
  std::function<void(int blocks, int total)> OnTransferProgress;
  // Every line of the dialogue (GBK), as the window's dialog pane shows it.
  std::function<void(const TDialogueLine& line)> OnDialogueLine;
  // What the session does about a lost device, in English, for stderr.
  std::function<void(const std::string& notice)> OnNotice;

 private:
  enum class TStepKind { None, Run, Reply, Upgrade, Await };

  void LineAppended(const TDialogueLine& line);
  void Received(const char* buffer, std::uint16_t length);
  // False when the step ended at once (the boot loader is there).
  bool Begin(TStepKind kind, TStepDone done);
  void StartRun(TStepDone done, std::function<void()> start);
  void CheckEnd(std::string_view block);
  // A failed step gives the session up unless `keepSession`.
  void Finish(bool ok, std::string failure = {}, bool keepSession = false);
  void RestartWatchdog();
  void WatchdogFired();
  bool MayRecover();
  void BootLoaderSeen(std::string_view block);
  bool InTransfer() const;
  double TransferSecondsSoFar() const;
  void StartUpgrade(const TUpgradeRequest& request);
  void AwaitTick();
  void RestartIntoBootLoader(bool inConfigState);
  void SendEscape();
  void SendGuarded(const std::string& text);
  void PortLost();
  void StopRunForLostPort();
  void DeviceLost();
  void DeviceBack();
  void Notice(const std::string& text);
  void NoteUnanswered();
  // What came instead of the answer to `sent`, if anything did.
  std::string UnansweredFor(const std::string& sent) const;

  TEventLoop& loop_;
  const TSessionOptions options_;
  TDialogue dialog_;
  TModuleFamily family_;
  TModuleLink link_;
  TPortReconnect reconnect_;
  TLineOptions line_;
  std::vector<std::string> sharingNotes_;
  std::unique_ptr<ITimer> watchdog_;
  std::unique_ptr<ITimer> awaitTimer_;  // AwaitApplication's "+++" again

  TStepKind step_ = TStepKind::None;
  TStepDone done_;
  std::function<void()> restart_;  // the step from its beginning; empty for one that is not repeated
  bool retried_ = false;           // the step has been started over once
  bool awaitingDevice_ = false;
  TStepResult result_;
  bool runOver_ = false;
  bool errorInBlock_ = false;
  bool upgradeSucceeded_ = false;
  bool transferStarted_ = false;
  bool answersBootLoader_ = false;  // only an upgrade does
  bool bootLoaderSeen_ = false;
  bool handshakeSeen_ = false;        // the boot loader's menu or question came in this upgrade
  bool mayFindNoBootLoader_ = false;  // this upgrade's request
  std::string awaitGathered_;         // AwaitApplication: what came since its last text
  bool awaitConfirming_ = false;      // ... "+++" was answered and "a" sent
  bool givenUp_ = false;  // a step failed: the session does nothing more
  bool progressVisible_ = false;
  int progressDone_ = 0;
  int progressTotal_ = 100;
  std::int32_t recoveredUpTo_ = -1;  // the last list index a recovery covers
  std::pair<TUpgradeState, std::int32_t> transferProgress_{};
  std::chrono::steady_clock::time_point transferStart_;
  double upgradeSeconds_ = 0;
  std::string unanswered_;     // what came last instead of an answer
  std::string unansweredFor_;  // ... to this text
  std::string replyGathered_;  // a console send: what came since
  // Held by the posted step reports: a session destroyed first drops them.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace dtu
