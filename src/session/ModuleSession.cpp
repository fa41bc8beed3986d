#include "session/ModuleSession.h"

#include <algorithm>

#include "session/AtLines.h"
#include "session/AwaitedAnswer.h"
#include "session/EngineState.h"
#include "serial/PortDiscovery.h"
#include "serial/PortHolders.h"
#include "support/Gbk.h"
#include "upgrade/BootLoaderTexts.h"

namespace dtu {
namespace {

// A restarting application gets "+++" again after twice the guard time, and
// at least this long, without an answer: the module answers within its own
// guard time, which the line's is longer than.
constexpr int kAwaitRetryMs = 250;
// A transfer under way waits this many reply time-outs for the boot loader.
constexpr int kTransferSilenceFactor = 3;

constexpr const char* kInBootLoader = "the module is in its boot loader";

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view TrimLineBreaks(std::string_view text) {
  while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// A line as sent, for a message: UTF-8, without its line end.
std::string Shown(std::string_view gbk) { return GbkToUtf8(TrimLineBreaks(gbk)); }

// What a module sent instead of an answer, for a message: quoted, each run
// of line breaks as one blank, cut short when long.
std::string Quoted(std::string_view gbk) {
  constexpr std::size_t kMaxShown = 120;
  std::string text;
  for (char c : GbkToUtf8(TrimLineBreaks(gbk.substr(0, 4 * kMaxShown)))) {
    const bool lineBreak = c == '\r' || c == '\n';
    if (!lineBreak) text += c;
    else if (!text.ends_with(' ')) text += ' ';
  }
  if (text.size() > kMaxShown) text = text.substr(0, kMaxShown) + "...";
  return '"' + text + '"';
}

// Why a line got no answer: nothing came, or only something else.
std::string NoAnswer(std::string_view sent, std::string_view instead) {
  if (instead.empty()) return "no reply to " + Shown(sent);
  if (AtLineName(sent) == "VER") return "the module's version reply was not understood: " + Quoted(instead);
  return "no answer to " + Shown(sent) + "; the module sent " + Quoted(instead) + " instead";
}

}  // namespace

TModuleSession::TModuleSession(TEventLoop& loop, const TSessionOptions& options)
    : loop_(loop),
      options_(options),
      link_(loop, loop, dialog_, family_),
      reconnect_(loop, loop, link_.Control(), dialog_) {
  // The family a window starts with when it finds no Cfg.ini.
  SetHardwareSign(family_, THdVerSign::HdKind3);
  dialog_.OnLine = [this](const TDialogueLine& line) { LineAppended(line); };
  TCommandEngine& engine = link_.CommandEngine();
  // Every block still goes to the engine's dispatcher; the session only looks
  // at what the dispatch did.
  link_.Control().OnReceive = [this](const char* buffer, std::uint16_t length) {
    errorInBlock_ = false;
    const std::string_view block = buffer != nullptr ? std::string_view(buffer, length) : std::string_view();
    // A session given up only shows what still comes (-v): its run would
    // otherwise go on with a late reply.
    if (givenUp_) {
      dialog_.LogInfo(block);
      return;
    }
    // The engine would answer the boot loader's menu and question.
    const bool bootLoader = Contains(block, BootMenuText) || Contains(block, UpgradeQuestionText);
    if (!answersBootLoader_ && bootLoader) {
      BootLoaderSeen(block);
      return;
    }
    if (bootLoader) handshakeSeen_ = true;
    link_.CommandEngine().Dispatcher().DispatchReceived(buffer, length);
    NoteUnanswered();
    Received(buffer, length);
  };
  engine.Sequencer().OnProgress = [this](int done, int total) {
    progressVisible_ = true;
    progressTotal_ = total;
    progressDone_ = done;
    if (OnProgress) OnProgress(done, total);
  };
  engine.Sequencer().OnRunOver = [this] {
    progressVisible_ = false;
    runOver_ = true;
  };
  link_.OnUpgradeProgressShown = [this](bool visible) { progressVisible_ = visible; };
  link_.OnUpgradeProgressTotal = [this](int total) { progressTotal_ = total; };
  link_.OnUpgradeProgressPosition = [this](int position) {
    progressDone_ = position;
    if (OnProgress) OnProgress(progressDone_, progressTotal_);
    if (OnTransferProgress) OnTransferProgress(progressDone_, progressTotal_);
  };
  link_.Upgrade().OnSucceeded = [this] {
    if (step_ != TStepKind::Upgrade) return;
    upgradeSucceeded_ = true;
    // Now, not with the next block: after the ACK of EOT none may follow.
    CheckEnd({});
  };

  // A lost device is waited for only when asked, and only in the steps that
  // can start over.
  reconnect_.WaitSeconds = options.ReconnectSeconds;
  reconnect_.OnWaitBegins = [this] { StopRunForLostPort(); };
  reconnect_.SelectPort = [this](const std::string& name) { link_.Control().Line.Port = name; };
  reconnect_.OnReopened = [this] { DeviceBack(); };
  reconnect_.OnGaveUp = [this] { PortLost(); };
  link_.OnPortLost = [this] {
    if (reconnect_.Begin()) {
      DeviceLost();
      reconnect_.LookForDevice();  // it may be back already
      return;
    }
    PortLost();
  };
  engine.Sequencer().MayRecover = [this] { return MayRecover(); };
  // Only the answer to the line sent moves a step on; a start-up message or
  // half a reply is waited past.
  engine.Dispatcher().MatchAnswers = true;

  watchdog_ = loop.CreateTimer();
  watchdog_->SetSingleShot(true);
  watchdog_->OnTimeout = [this] { WatchdogFired(); };
  awaitTimer_ = loop.CreateTimer();
  awaitTimer_->SetInterval(std::max(kAwaitRetryMs, 2 * options.GuardMs));
  awaitTimer_->OnTimeout = [this] { AwaitTick(); };
  link_.Guard().SetGuardMs(options.GuardMs);
}

TModuleSession::~TModuleSession() {
  watchdog_.reset();
  awaitTimer_.reset();
  reconnect_.Cancel();
  reconnect_.OnWaitBegins = nullptr;
  reconnect_.SelectPort = nullptr;
  reconnect_.OnReopened = nullptr;
  reconnect_.OnGaveUp = nullptr;
  link_.OnPortLost = nullptr;
  link_.Upgrade().OnSucceeded = nullptr;
  link_.CommandEngine().Sequencer().MayRecover = nullptr;
  link_.CommandEngine().Sequencer().OnProgress = nullptr;
  link_.CommandEngine().Sequencer().OnRunOver = nullptr;
  dialog_.OnLine = nullptr;
}

bool TModuleSession::Open() {
  if (!link_.Open(line_)) return false;
  // ModemManager opens new modem-like devices without a lock, and exclusive
  // mode does not stop root: an open may succeed while someone else talks too.
  sharingNotes_ = SharedPortNotes(DescribePath(link_.Control().DevicePath(), reconnect_.Roots), TProcView{});
  for (const std::string& line : sharingNotes_) dialog_.LogError(line);
  reconnect_.Remember(link_.Control().DevicePath());
  // The run's reply timer, as opening left it (5000 ms) unless asked otherwise.
  link_.CommandEngine().Sequencer().tmrRcv().SetInterval(options_.ReplyTimeoutMs);
  return true;
}

std::string TModuleSession::OpenFailure() const { return const_cast<TModuleLink&>(link_).Control().LastOpenFailure(); }

bool TModuleSession::OpenBusy() const { return const_cast<TModuleLink&>(link_).Control().LastOpenBusy(); }

void TModuleSession::Close() {
  reconnect_.Cancel();
  link_.Control().CloseComPort();
}

bool TModuleSession::Begin(TStepKind kind, TStepDone done) {
  step_ = kind;
  done_ = std::move(done);
  restart_ = nullptr;
  retried_ = false;
  awaitingDevice_ = false;
  result_ = TStepResult{};
  runOver_ = false;
  upgradeSucceeded_ = false;
  transferStarted_ = false;
  recoveredUpTo_ = -1;
  unanswered_.clear();
  replyGathered_.clear();
  awaitGathered_.clear();
  awaitConfirming_ = false;
  handshakeSeen_ = false;
  mayFindNoBootLoader_ = false;
  // Only an upgrade answers the boot loader.
  if (kind != TStepKind::Upgrade) answersBootLoader_ = false;
  // Seen between two steps: the next one cannot talk to the module either.
  if (bootLoaderSeen_ && !answersBootLoader_) {
    Finish(false, kInBootLoader);
    return false;
  }
  return true;
}

void TModuleSession::StartRun(TStepDone done, std::function<void()> start) {
  if (!Begin(TStepKind::Run, std::move(done))) return;
  restart_ = [this, start = std::move(start)] {
    RestartWatchdog();
    // Each run first ends what a version reply would have appended.
    link_.CommandEngine().Engine().ScriptMode = ScriptNone;
    start();
  };
  restart_();
}

void TModuleSession::EnterConfigState(TStepDone done) {
  StartRun(std::move(done), [this] { link_.CommandEngine().Scripts().EnterConfigState(); });
}

void TModuleSession::QueryAll(TStepDone done) {
  StartRun(std::move(done), [this] { link_.CommandEngine().Scripts().StartQueryAll(); });
}

void TModuleSession::ApplySettings(TStepDone done) {
  StartRun(std::move(done), [this] {
    if (!link_.CommandEngine().Scripts().StartSetAll()) Finish(false, "a value holds a line break; nothing was sent");
  });
}

void TModuleSession::SendCommand(std::string_view body, TStepDone done) {
  StartRun(std::move(done), [this, body = std::string(body)] { link_.CommandEngine().Sequencer().SendAtCommand(body); });
}

void TModuleSession::RunQueries(std::vector<TCmd> cmds, TStepDone done) {
  StartRun(std::move(done), [this, cmds = std::move(cmds)] {
    TOrderList& orders = link_.CommandEngine().Orders();
    orders.ClearOrders();
    for (const TCmd cmd : cmds) orders.AddQuery(cmd);
    link_.CommandEngine().Sequencer().SendCurrentOrder();
  });
}

void TModuleSession::SendConsole(const std::string& text, TStepDone done) {
  if (!Begin(TStepKind::Reply, std::move(done))) return;
  // A version query typed here starts no script.
  link_.CommandEngine().Engine().ScriptMode = ScriptNone;
  // The console's automatic carriage return decides the line end.
  std::string line = WithCrLfLineBreaks(text);
  if (NeedsAutoLineEnd(line)) line += LineTerminator;
  RestartWatchdog();
  SendGuarded(line);
}

void TModuleSession::Upgrade(const std::string& imagePath, bool restartAfter, int waitSeconds, TStepDone done) {
  TUpgradeRequest request;
  request.ImagePath = imagePath;
  request.RestartAfter = restartAfter;
  request.RestartFirst = options_.RestartFirst;
  request.WaitSeconds = waitSeconds;
  Upgrade(request, std::move(done));
}

void TModuleSession::Upgrade(const TUpgradeRequest& request, TStepDone done) {
  answersBootLoader_ = true;
  link_.RestartAfterUpgrade = [restartAfter = request.RestartAfter] { return restartAfter; };
  if (!Begin(TStepKind::Upgrade, std::move(done))) return;
  upgradeSeconds_ = 0;
  mayFindNoBootLoader_ = request.MayFindNoBootLoader;
  restart_ = [this, request] { StartUpgrade(request); };
  restart_();
}

void TModuleSession::StartUpgrade(const TUpgradeRequest& request) {
  TFirmwareUpgrade& upgrade = link_.Upgrade();
  if (upgrade.BeginImageSelection()) {
    if (request.ImageBytes != nullptr) {
      upgrade.OpenImageBytes(request.ImagePath, request.ImageBytes);
    } else {
      upgrade.OpenImage(request.ImagePath);
    }
  }
  if (step_ != TStepKind::Upgrade) return;  // already finished by a red line
  if (!upgrade.HasImage()) {
    Finish(false, "the image could not be opened");
    return;
  }
  if (request.RestartFirst) RestartIntoBootLoader(request.InConfigState);
  if (request.WaitSeconds > 0) {
    watchdog_->Stop();
    watchdog_->SetInterval(request.WaitSeconds * 1000);
    watchdog_->Start();
  }
}

double TModuleSession::UpgradeSeconds() const {
  return step_ == TStepKind::Upgrade && transferStarted_ ? TransferSecondsSoFar() : upgradeSeconds_;
}

double TModuleSession::TransferSecondsSoFar() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - transferStart_).count();
}

int TModuleSession::UpgradeResends() const { return const_cast<TModuleLink&>(link_).Upgrade().Resends(); }

void TModuleSession::AwaitApplication(int waitSeconds, TStepDone done) {
  if (!Begin(TStepKind::Await, std::move(done))) return;
  link_.CommandEngine().Engine().ScriptMode = ScriptNone;
  link_.CommandEngine().Orders().ClearOrders();
  watchdog_->Stop();
  watchdog_->SetInterval(std::max(1, waitSeconds) * 1000);
  watchdog_->Start();
  AwaitTick();
}

// "+++" again while the application has not answered it: one sent while
// the module still restarts is lost.
void TModuleSession::AwaitTick() {
  if (step_ != TStepKind::Await) {
    awaitTimer_->Stop();
    return;
  }
  if (awaitConfirming_) return;  // answered: the confirmation is awaited
  SendEscape();
}

void TModuleSession::SendEscape() {
  link_.Guard().WhenQuiet([this] {
    if (step_ != TStepKind::Await || awaitConfirming_) return;
    awaitGathered_.clear();
    link_.Port().SendText(EntryPlus);
    // The next one after the module's time to answer this one.
    awaitTimer_->Stop();
    awaitTimer_->Start();
  });
}

// "+++" only after the guard's silence; anything else at once.
void TModuleSession::SendGuarded(const std::string& text) {
  if (text != EntryPlus) {
    link_.Port().SendText(text);
    return;
  }
  link_.Guard().WhenQuiet([this, text] {
    if (step_ != TStepKind::None) link_.Port().SendText(text);
  });
}

// The module's application takes it to its boot loader: the configuration
// state (unless it is in it already), then the restart; the boot loader's
// menu that follows is answered as for a module restarted by hand. An
// application that does not answer leaves the wait for the boot loader as
// it is.
void TModuleSession::RestartIntoBootLoader(bool inConfigState) {
  TOrderList& orders = link_.CommandEngine().Orders();
  link_.CommandEngine().Engine().ScriptMode = ScriptNone;
  orders.ClearOrders();
  if (!inConfigState) {
    orders.AddOrder(EntryPlus);
    orders.AddOrder(EntryA);
  }
  orders.AddAtLine("Z");
  link_.CommandEngine().Sequencer().SendCurrentOrder();
}

void TModuleSession::LineAppended(const TDialogueLine& line) {
  if (OnDialogueLine) OnDialogueLine(line);
  if (step_ == TStepKind::None) return;
  switch (line.Kind) {
    case TDialogueKind::Sent:
      if (step_ != TStepKind::Upgrade) RestartWatchdog();
      break;
    case TDialogueKind::Error:
      // A port lost under way: its own handler reports it as such.
      if (!link_.IsOpen()) break;
      if (Contains(line.Text, "+ERR:")) {
        errorInBlock_ = true;
        // Logged before the run moves on: the last text sent is the one refused.
        result_.Errors.push_back({link_.Port().LastSentText(), line.Text});
      } else if (step_ == TStepKind::Upgrade) {
        // The upgrade reports a refused image or a transfer it had to stop in red.
        Finish(false, GbkToUtf8(line.Text));
      }
      break;
    case TDialogueKind::Info:
    case TDialogueKind::Received:
      break;
  }
}

// What arrives does not extend a wait: noise, an echo or a reply that never
// ends would otherwise keep a step alive for ever.
void TModuleSession::Received(const char* buffer, std::uint16_t length) {
  if (step_ == TStepKind::None) return;
  CheckEnd(buffer != nullptr ? std::string_view(buffer, length) : std::string_view());
}

void TModuleSession::BootLoaderSeen(std::string_view block) {
  dialog_.LogInfo(block);
  bootLoaderSeen_ = true;
  Finish(false, kInBootLoader);
}

bool TModuleSession::InTransfer() const {
  return const_cast<TModuleLink&>(link_).Upgrade().UpgradeState() != TUpgradeState::UpIdle;
}

// One recovery for each entry of a run: a time-out of the entry resent after
// it, or of the entry sequence in front of it, ends the step.
bool TModuleSession::MayRecover() {
  if (step_ != TStepKind::Run) return false;
  const TOrderList& orders = link_.CommandEngine().Orders();
  if (orders.OrderIndex <= recoveredUpTo_) {
    Finish(false, NoAnswer(orders.OrderAt(orders.OrderIndex), UnansweredFor(orders.OrderAt(orders.OrderIndex))));
    return false;
  }
  // "+++" and "a" go in front of the entry, which then stands two further on.
  recoveredUpTo_ = orders.OrderIndex + 2;
  return true;
}

void TModuleSession::CheckEnd(std::string_view block) {
  switch (step_) {
    case TStepKind::None:
      return;
    case TStepKind::Run: {
      const TOrderList& orders = link_.CommandEngine().Orders();
      // An error reply to the last entry ends the run without the completion line.
      if (runOver_ || (errorInBlock_ && orders.OrderIndex >= orders.OrderCount())) Finish(true);
      return;
    }
    case TStepKind::Reply: {
      const std::string& sent = link_.Port().LastSentText();
      if (replyGathered_.empty() && block == sent) return;  // the module's echo
      replyGathered_ += block;
      // A line whose answer is known waits for it; what came meanwhile is part of the reply.
      if (FindAwaitedAnswer(replyGathered_, sent).Kind == TAnswerKind::Pending) return;
      result_.Reply = std::move(replyGathered_);
      replyGathered_.clear();
      Finish(true);
      return;
    }
    case TStepKind::Await: {
      awaitGathered_ += block;
      const std::string sent = link_.Port().LastSentText();
      if (FindAwaitedAnswer(awaitGathered_, sent).Kind != TAnswerKind::Answer) {
        // The module shows something (its restart, its start-up message):
        // it may listen now.
        if (!awaitConfirming_ && !TrimLineBreaks(block).empty()) SendEscape();
        return;
      }
      awaitGathered_.clear();
      if (!awaitConfirming_) {
        awaitConfirming_ = true;
        link_.Port().SendText(EntryA);
        return;
      }
      Finish(true);
      return;
    }
    case TStepKind::Upgrade: {
      const TUpgradeState state = link_.Upgrade().UpgradeState();
      if (upgradeSucceeded_) {
        Finish(true);
      } else if (!transferStarted_ && state != TUpgradeState::UpIdle && state != TUpgradeState::UpAwaitStart) {
        transferStarted_ = true;
        transferStart_ = std::chrono::steady_clock::now();
        transferProgress_ = {state, link_.Upgrade().BlocksSent()};
        RestartWatchdog();
      } else if (transferStarted_ && state == TUpgradeState::UpIdle) {
        Finish(false, "the boot loader ended the transfer");
      } else if (transferStarted_) {
        // Only a block taken, or the end reached, moves the transfer on.
        const std::pair progress{state, link_.Upgrade().BlocksSent()};
        if (progress.second != transferProgress_.second || (progress.first == TUpgradeState::UpAwaitFinish &&
                                                            transferProgress_.first != TUpgradeState::UpAwaitFinish)) {
          RestartWatchdog();
        }
        transferProgress_ = progress;
      }
      return;
    }
  }
}

void TModuleSession::Finish(bool ok, std::string failure, bool keepSession) {
  if (step_ == TStepKind::None) return;
  const TStepKind step = step_;
  step_ = TStepKind::None;
  watchdog_->Stop();
  awaitTimer_->Stop();
  link_.Guard().Drop();
  // A menu after the upgrade (the module stays in its boot loader) is not
  // answered again: the next step finds the boot loader.
  if (step == TStepKind::Upgrade) answersBootLoader_ = false;
  // A transfer that failed took its time too.
  if (step == TStepKind::Upgrade && transferStarted_) upgradeSeconds_ = TransferSecondsSoFar();
  if (!ok && !keepSession) {
    // Nothing of a step given up goes on: no recovery of the run, and a
    // transfer is cancelled on the line so the boot loader stops waiting.
    givenUp_ = true;
    link_.CommandEngine().Sequencer().tmrRcv().Stop();
    if (step == TStepKind::Upgrade && InTransfer()) link_.Upgrade().CancelTransfer();
  }
  result_.Ok = ok;
  result_.Failure = std::move(failure);
  // The next step starts from the loop, not from inside the engine's handler.
  loop_.Post([alive = std::weak_ptr<int>(alive_), done = std::move(done_), result = std::move(result_)] {
    if (alive.lock()) done(result);
  });
  done_ = nullptr;
  result_ = TStepResult{};
}

void TModuleSession::PortLost() {
  const bool waited = awaitingDevice_;
  awaitingDevice_ = false;
  Finish(false, waited ? "connection lost; the device did not come back within " +
                             std::to_string(options_.ReconnectSeconds) + " s"
                       : "connection lost");
}

// A run cannot go on while its device is away, and it is not picked up
// again when the device returns: the module may have restarted meanwhile.
void TModuleSession::StopRunForLostPort() {
  TCommandEngine& engine = link_.CommandEngine();
  if (!engine.Sequencer().tmrRcv().IsActive() && !progressVisible_) return;
  engine.Sequencer().tmrRcv().Stop();
  engine.Orders().ClearOrders();
  engine.Engine().ScriptMode = ScriptNone;
  progressVisible_ = false;
  dialog_.LogError("The run that was under way has stopped; it is not resumed when the device is back: start it again");
}

// The port waits for the device: the step's silence is no longer the module's.
void TModuleSession::DeviceLost() {
  if (step_ == TStepKind::None) return;
  if (!restart_ || retried_) {
    Finish(false, retried_ ? "connection lost again" : "connection lost");
    return;
  }
  awaitingDevice_ = true;
  watchdog_->Stop();
  Notice("connection lost; waiting up to " + std::to_string(options_.ReconnectSeconds) + " s for the device");
}

// The port is open on the device again: the step starts over, once.
void TModuleSession::DeviceBack() {
  if (!awaitingDevice_ || step_ == TStepKind::None) return;
  awaitingDevice_ = false;
  retried_ = true;
  result_ = TStepResult{};
  runOver_ = false;
  errorInBlock_ = false;
  upgradeSucceeded_ = false;
  transferStarted_ = false;
  recoveredUpTo_ = -1;
  Notice("the device is back; the step starts over");
  // From the loop, not from inside the reconnect's handler.
  loop_.Post([this, step = step_] {
    if (step_ == step && restart_) restart_();
  });
}

// Keeps what the module sent without answering the line in question, for
// the message should the line time out.
void TModuleSession::NoteUnanswered() {
  std::string_view text = link_.CommandEngine().Dispatcher().Unanswered();
  const std::string& sent = link_.Port().LastSentText();
  if (text.starts_with(sent)) text.remove_prefix(sent.size());  // the echo says nothing
  if (TrimLineBreaks(text).empty()) return;
  unanswered_ = text;
  unansweredFor_ = sent;
}

std::string TModuleSession::UnansweredFor(const std::string& sent) const {
  return sent == unansweredFor_ ? unanswered_ : std::string();
}

void TModuleSession::Notice(const std::string& text) {
  if (OnNotice) OnNotice(text);
}

void TModuleSession::RestartWatchdog() {
  watchdog_->Stop();
  const int factor = step_ == TStepKind::Upgrade ? kTransferSilenceFactor : 1;
  watchdog_->SetInterval(options_.ReplyTimeoutMs * factor);
  watchdog_->Start();
}

void TModuleSession::WatchdogFired() {
  switch (step_) {
    case TStepKind::None:
      return;
    case TStepKind::Run:
      // The run's own reply timer acts first: it resends through "+++" and
      // "a". A "+++" still waiting for the guard's silence is not late.
      if (link_.CommandEngine().Sequencer().tmrRcv().IsActive() || link_.Guard().Holding()) {
        RestartWatchdog();
        return;
      }
      Finish(false, NoAnswer(link_.Port().LastSentText(), UnansweredFor(link_.Port().LastSentText())));
      return;
    case TStepKind::Reply:
      if (link_.Guard().Holding()) {  // the "+++" has not gone out yet
        RestartWatchdog();
        return;
      }
      Finish(false, NoAnswer(link_.Port().LastSentText(), replyGathered_));
      return;
    case TStepKind::Upgrade:
      if (mayFindNoBootLoader_ && !transferStarted_ && !handshakeSeen_ && !InTransfer()) {
        link_.Upgrade().ReleaseImage();
        result_.NoBootLoader = true;
        Finish(false, "no boot loader", true);
        return;
      }
      Finish(false, transferStarted_ ? "the boot loader stopped answering"
                                     : "the boot loader did not ask for the image in time");
      return;
    case TStepKind::Await:
      Finish(false, awaitConfirming_
                        ? NoAnswer(std::string(EntryA), UnansweredFor(std::string(EntryA)))
                        : "the application did not answer \"+++\" after its restart");
      return;
  }
}

}  // namespace dtu
