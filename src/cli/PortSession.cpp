#include "cli/PortSession.h"

#include <algorithm>

#include "lang/LangTable.h"
#include "form/ConfigFile.h"
#include "support/Gbk.h"
#include "engine/AtLines.h"
#include "engine/AwaitedAnswer.h"
#include "engine/EngineState.h"
#include "upgrade/BootLoaderTexts.h"
#include "app/Lifecycle.h"
#include "form/StoreOps.h"
#include "form/WindowTexts.h"

namespace dtu::cli {
namespace {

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

TPortSession::TPortSession(TEventLoop& loop, std::string port, const TCliOptions& options)
    : loop_(loop), port_(std::move(port)), options_(options), core_(std::make_unique<TAppCore>(loop, loop)) {
  TAppCore& core = *core_;
  // The creation sequence of the window without its files: no lang.txt and
  // no Cfg.ini of the user, so every run starts from the defaults the window
  // has when it finds no Cfg.ini.
  TFormCreateSteps steps;
  steps.LoadConfigFile = [&core] {
    ApplyConfigFile(core.Form(), TIniFile("Cfg.ini", TIniFile::TStartEmpty{}));
    // The system's language would switch the texts the session waits for.
    if (LangTable != nullptr) LangTable->IsChinese = false;
  };
  steps.ApplyLanguage = [&core] { ApplyLanguage(core.Form()); };
  steps.CreateOrderList = [&core] { core.Orders().ClearOrders(); };
  FormCreate(core.Form(), steps);

  core.DialogLog().AddObserver(this);
  // Every block still goes to the core's dispatcher; the session only looks
  // at what the dispatch did.
  auto dispatch = core.CommControl().OnReceive;
  core.CommControl().OnReceive = [this, dispatch](const char* buffer, std::uint16_t length) {
    errorInBlock_ = false;
    const std::string_view block = buffer != nullptr ? std::string_view(buffer, length) : std::string_view();
    // A session given up only shows what still comes (-v): its run would
    // otherwise go on with a late reply.
    if (givenUp_) {
      core_->DialogLog().LogInfo(block);
      return;
    }
    // The core would answer the boot loader's menu and question.
    if (!answersBootLoader_ && (Contains(block, BootMenuText) || Contains(block, UpgradeQuestionText))) {
      BootLoaderSeen(block);
      return;
    }
    if (dispatch) dispatch(buffer, length);
    NoteUnanswered();
    Received(buffer, length);
  };
  // A lost device is waited for only when asked, and only in the steps that
  // can start over.
  core.Reconnect().WaitSeconds = options.Command == TCommand::Send ? 0 : options.ReconnectSeconds;
  core.PortHandlers().OnReconnectWait = [this] { DeviceLost(); };
  core.PortHandlers().AfterReconnect = [this] { DeviceBack(); };
  core.PortHandlers().AfterPortLost = [this] {
    const bool waited = awaitingDevice_;
    awaitingDevice_ = false;
    Finish(false, waited ? "connection lost; the device did not come back within " +
                               std::to_string(options_.ReconnectSeconds) + " s"
                         : "connection lost");
  };
  core.Sequencer().MayRecover = [this] { return MayRecover(); };
  // Only the answer to the line sent moves a step on; a start-up message or
  // half a reply is waited past.
  core.Dispatcher().MatchAnswers = true;

  watchdog_ = loop.CreateTimer();
  watchdog_->SetSingleShot(true);
  watchdog_->OnTimeout = [this] { WatchdogFired(); };

  completionText_ = LangText("info_DoOver");
  upgradeDoneText_ = LangText("info_FwUpOver");
}

TPortSession::~TPortSession() {
  watchdog_.reset();
  core_->DialogLog().RemoveObserver(this);
  core_->PortHandlers().AfterPortLost = nullptr;
  core_->Sequencer().MayRecover = nullptr;
  core_->PortHandlers().OnReconnectWait = nullptr;
  core_->PortHandlers().AfterReconnect = nullptr;
}

void TPortSession::LoadConfiguration(const std::string& path) { LoadConfiguration(TIniFile(path)); }

void TPortSession::LoadConfiguration(const TIniFile& ini) {
  ApplyConfigFile(core_->Form(), ini);
  // The file's language flag would switch the texts the sessions wait for.
  if (LangTable != nullptr) LangTable->IsChinese = false;
}

std::string TPortSession::SelectLine() {
  TFrm_Main& form = core_->Form();
  // The same as typing the port into the port box.
  core_->PortHandlers().cbbOpenComTextEntered(port_);
  ApplyComboText(form.cbbOpenBaud, options_.Line.Baud);
  ApplyComboText(form.cbbOpenP, options_.Line.Parity);
  ApplyComboText(form.cbbOpenD, options_.Line.Data);
  ApplyComboText(form.cbbOpenS, options_.Line.Stop);
  // Over a configuration file's FastReplies.
  if (options_.StrictTiming) form.FastReplies = false;
  if (form.cbbOpenCom.ItemIndex() < 0) return "port '" + port_ + "' cannot be selected";
  if (form.cbbOpenBaud.ItemIndex() < 0) {
    std::string offered;
    for (int i = 0; i < form.cbbOpenBaud.ItemCount(); ++i) {
      offered += ' ';
      offered += form.cbbOpenBaud.ItemText(i);
    }
    return "baud rate " + options_.Line.Baud + " is not offered; choose one of" + offered;
  }
  return {};
}

bool TPortSession::Open() {
  TButton& button = core_->Form().btnOpenClose;
  button.Click();
  if (!core_->CommControl().PortIsOpen()) return false;
  // The run's reply timer, as opening left it (5000 ms) unless asked otherwise.
  core_->Sequencer().tmrRcv().SetInterval(options_.ReplyTimeoutMs);
  return true;
}

std::string TPortSession::OpenFailure() const { return core_->CommControl().LastOpenFailure(); }

bool TPortSession::ProgressVisible() const { return core_->Form().rzpbWhile.Visible(); }
int TPortSession::ProgressDone() const { return core_->Form().rzpbWhile.PartsComplete(); }
int TPortSession::ProgressTotal() const { return core_->Form().rzpbWhile.TotalParts(); }

bool TPortSession::Begin(TStepKind kind, std::function<void(TStepResult)> done) {
  step_ = kind;
  done_ = std::move(done);
  restart_ = nullptr;
  retried_ = false;
  awaitingDevice_ = false;
  result_ = TStepResult{};
  completionLogged_ = false;
  upgradeSucceeded_ = false;
  transferStarted_ = false;
  recoveredUpTo_ = -1;
  unanswered_.clear();
  replyGathered_.clear();
  // Seen between two steps: the next one cannot talk to the module either.
  if (bootLoaderSeen_ && !answersBootLoader_) {
    Finish(false, kInBootLoader);
    return false;
  }
  return true;
}

void TPortSession::RunButton(TButton& button, std::function<void(TStepResult)> done) {
  if (!Begin(TStepKind::Run, std::move(done))) return;
  restart_ = [this, &button] {
    RestartWatchdog();
    button.Click();
  };
  restart_();
}

void TPortSession::SendConsole(const std::string& text, std::function<void(TStepResult)> done) {
  TFrm_Main& form = core_->Form();
  if (!Begin(TStepKind::Reply, std::move(done))) return;
  // The console's automatic carriage return decides the line end.
  if (!form.mniAutoCR.Checked()) form.mniAutoCR.Click();
  form.edtSend.SetText(text);
  RestartWatchdog();
  form.btnSend.Click();
}

void TPortSession::Upgrade(const std::string& imagePath, bool restartAfter, int waitSeconds,
                           std::function<void(TStepResult)> done) {
  answersBootLoader_ = true;
  Begin(TStepKind::Upgrade, std::move(done));
  restart_ = [this, imagePath, restartAfter, waitSeconds] { StartUpgradeSelection(imagePath, restartAfter, waitSeconds); };
  restart_();
}

void TPortSession::StartUpgradeSelection(const std::string& imagePath, bool restartAfter, int waitSeconds) {
  TFrm_Main& form = core_->Form();
  if (form.mniOverRestart.Checked() != restartAfter) form.mniOverRestart.Click();
  core_->ChooseFirmwareFile = [imagePath](const FirmwareDialogTexts&) { return std::optional<std::string>(imagePath); };
  form.btnFwUp.Click();
  core_->ChooseFirmwareFile = nullptr;
  if (step_ != TStepKind::Upgrade) return;  // already finished by a red line
  if (!core_->Upgrade().HasImage()) {
    Finish(false, "the image could not be opened");
    return;
  }
  if (options_.RestartFirst) RestartIntoBootLoader();
  if (waitSeconds > 0) {
    watchdog_->Stop();
    watchdog_->SetInterval(waitSeconds * 1000);
    watchdog_->Start();
  }
}

// The module's application takes it to its boot loader: the configuration
// state, then the restart; the boot loader's menu that follows is answered
// as for a module restarted by hand. An application that does not answer
// leaves the wait for the boot loader as it is.
void TPortSession::RestartIntoBootLoader() {
  TOrderList& orders = core_->Orders();
  core_->Engine().ScriptMode = ScriptNone;
  orders.ClearOrders();
  orders.AddOrder(EntryPlus);
  orders.AddOrder(EntryA);
  orders.AddAtLine("Z");
  core_->Sequencer().SendCurrentOrder();
}

void TPortSession::LineAppended(TDialogPaneId pane, const TDialogLine& line) {
  if (pane != TDialogPaneId::Dialog) return;
  if (OnDialogLine) OnDialogLine(line);
  if (step_ == TStepKind::None) return;
  switch (line.colour) {
    case TLineColour::Sent:
      if (step_ != TStepKind::Upgrade) RestartWatchdog();
      break;
    case TLineColour::Error:
      // A port lost under way: its own handler reports it as such.
      if (!core_->CommControl().PortIsOpen()) break;
      if (Contains(line.text, "+ERR:")) {
        errorInBlock_ = true;
        // Logged before the run moves on: the last text sent is the one refused.
        result_.Errors.push_back({core_->Port().LastSentText(), line.text});
      } else if (step_ == TStepKind::Upgrade) {
        // The upgrade reports a refused image or a transfer it had to stop in red.
        Finish(false, GbkToUtf8(line.text));
      }
      break;
    case TLineColour::WindowText:
      if (line.text == completionText_) completionLogged_ = true;
      if (step_ == TStepKind::Upgrade && line.text == upgradeDoneText_) {
        upgradeSucceeded_ = true;
        // Now, not with the next block: after the ACK of EOT none may follow.
        CheckEnd({});
      }
      break;
    case TLineColour::Received:
      break;
  }
}

// What arrives does not extend a wait: noise, an echo or a reply that never
// ends would otherwise keep a step alive for ever.
void TPortSession::Received(const char* buffer, std::uint16_t length) {
  if (step_ == TStepKind::None) return;
  CheckEnd(buffer != nullptr ? std::string_view(buffer, length) : std::string_view());
}

void TPortSession::BootLoaderSeen(std::string_view block) {
  core_->DialogLog().LogInfo(block);
  bootLoaderSeen_ = true;
  Finish(false, kInBootLoader);
}

bool TPortSession::InTransfer() const { return core_->Upgrade().UpgradeState() != TUpgradeState::UpIdle; }

// One recovery for each entry of a run: a time-out of the entry resent after
// it, or of the entry sequence in front of it, ends the step.
bool TPortSession::MayRecover() {
  if (step_ != TStepKind::Run) return false;
  const TOrderList& orders = core_->Orders();
  if (orders.OrderIndex <= recoveredUpTo_) {
    Finish(false, NoAnswer(orders.OrderAt(orders.OrderIndex), UnansweredFor(orders.OrderAt(orders.OrderIndex))));
    return false;
  }
  // "+++" and "a" go in front of the entry, which then stands two further on.
  recoveredUpTo_ = orders.OrderIndex + 2;
  return true;
}

void TPortSession::CheckEnd(std::string_view block) {
  switch (step_) {
    case TStepKind::None:
      return;
    case TStepKind::Run: {
      const TOrderList& orders = core_->Orders();
      // An error reply to the last entry ends the run without the completion line.
      if (completionLogged_ || (errorInBlock_ && orders.OrderIndex >= orders.OrderCount())) Finish(true);
      return;
    }
    case TStepKind::Reply: {
      const std::string& sent = core_->Port().LastSentText();
      if (replyGathered_.empty() && block == sent) return;  // the module's echo
      replyGathered_ += block;
      // A line whose answer is known waits for it; what came meanwhile is part of the reply.
      if (FindAwaitedAnswer(replyGathered_, sent).Kind == TAnswerKind::Pending) return;
      result_.Reply = std::move(replyGathered_);
      replyGathered_.clear();
      Finish(true);
      return;
    }
    case TStepKind::Upgrade: {
      const TUpgradeState state = core_->Upgrade().UpgradeState();
      if (upgradeSucceeded_) {
        upgradeSeconds_ =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - transferStart_).count();
        Finish(true);
      } else if (!transferStarted_ && state != TUpgradeState::UpIdle && state != TUpgradeState::UpAwaitStart) {
        transferStarted_ = true;
        transferStart_ = std::chrono::steady_clock::now();
        transferProgress_ = {state, core_->Upgrade().BlocksSent()};
        RestartWatchdog();
      } else if (transferStarted_ && state == TUpgradeState::UpIdle) {
        Finish(false, "the boot loader ended the transfer");
      } else if (transferStarted_) {
        // Only a block taken, or the end reached, moves the transfer on.
        const std::pair progress{state, core_->Upgrade().BlocksSent()};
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

void TPortSession::Finish(bool ok, std::string failure) {
  if (step_ == TStepKind::None) return;
  const TStepKind step = step_;
  step_ = TStepKind::None;
  watchdog_->Stop();
  if (!ok) {
    // Nothing of a step given up goes on: no recovery of the run, and a
    // transfer is cancelled on the line so the boot loader stops waiting.
    givenUp_ = true;
    core_->Sequencer().tmrRcv().Stop();
    if (step == TStepKind::Upgrade && InTransfer()) core_->Upgrade().CancelTransfer();
  }
  result_.Ok = ok;
  result_.Failure = std::move(failure);
  // The next step starts from the loop, not from inside the core's handler.
  loop_.Post([alive = std::weak_ptr<int>(alive_), done = std::move(done_), result = std::move(result_)] {
    if (alive.lock()) done(result);
  });
  done_ = nullptr;
  result_ = TStepResult{};
}

// The core waits for the device: the step's silence is no longer the module's.
void TPortSession::DeviceLost() {
  if (step_ == TStepKind::None) return;
  if (!restart_ || retried_) {
    Finish(false, retried_ ? "connection lost again" : "connection lost");
    return;
  }
  awaitingDevice_ = true;
  watchdog_->Stop();
  Notice("connection lost; waiting up to " + std::to_string(options_.ReconnectSeconds) + " s for the device");
}

// The core opened the device again: the step starts over, once.
void TPortSession::DeviceBack() {
  if (!awaitingDevice_ || step_ == TStepKind::None) return;
  awaitingDevice_ = false;
  retried_ = true;
  result_ = TStepResult{};
  completionLogged_ = false;
  errorInBlock_ = false;
  upgradeSucceeded_ = false;
  transferStarted_ = false;
  recoveredUpTo_ = -1;
  Notice("the device is back; the step starts over");
  // From the loop, not from inside the core's handler.
  loop_.Post([this, step = step_] {
    if (step_ == step && restart_) restart_();
  });
}

// Keeps what the module sent without answering the line in question, for
// the message should the line time out.
void TPortSession::NoteUnanswered() {
  std::string_view text = core_->Dispatcher().Unanswered();
  const std::string& sent = core_->Port().LastSentText();
  if (text.starts_with(sent)) text.remove_prefix(sent.size());  // the echo says nothing
  if (TrimLineBreaks(text).empty()) return;
  unanswered_ = text;
  unansweredFor_ = sent;
}

std::string TPortSession::UnansweredFor(const std::string& sent) const {
  return sent == unansweredFor_ ? unanswered_ : std::string();
}

void TPortSession::Notice(const std::string& text) {
  if (OnNotice) OnNotice(text);
}

void TPortSession::RestartWatchdog() {
  watchdog_->Stop();
  const int factor = step_ == TStepKind::Upgrade ? kTransferSilenceFactor : 1;
  watchdog_->SetInterval(options_.ReplyTimeoutMs * factor);
  watchdog_->Start();
}

void TPortSession::WatchdogFired() {
  switch (step_) {
    case TStepKind::None:
      return;
    case TStepKind::Run:
      // The run's own reply timer acts first: it resends through "+++" and "a".
      if (core_->Sequencer().tmrRcv().IsActive()) {
        RestartWatchdog();
        return;
      }
      Finish(false, NoAnswer(core_->Port().LastSentText(), UnansweredFor(core_->Port().LastSentText())));
      return;
    case TStepKind::Reply:
      Finish(false, replyGathered_.empty() ? std::string("no reply")
                                           : NoAnswer(core_->Port().LastSentText(), replyGathered_));
      return;
    case TStepKind::Upgrade:
      Finish(false, transferStarted_ ? "the boot loader stopped answering"
                                     : "the boot loader did not ask for the image in time");
      return;
  }
}

}  // namespace dtu::cli
