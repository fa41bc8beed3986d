#include "cli/StationUnit.h"

#include <iostream>

#include "cli/DialogueText.h"
#include "cli/Verification.h"
#include "cli/VerifyStep.h"
#include "session/AwaitedAnswer.h"
#include "session/EngineState.h"
#include "session/ReplyParser.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "vocab/Secrets.h"

namespace dtu::cli {
namespace {

// The steps as a record names them.
constexpr char kOpen[] = "open";
constexpr char kFirmware[] = "firmware";
constexpr char kEnter[] = "enter";
constexpr char kIdentity[] = "identity";
constexpr char kValues[] = "values";
constexpr char kApply[] = "apply";
constexpr char kVerify[] = "verify";
constexpr char kSaveDefault[] = "save-default";
constexpr char kRestart[] = "restart";

// A module's text for a reason: UTF-8, control characters escaped.
std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

std::string Values(std::size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

// " (A, B)": the keys a reason is about, for the operator to see at once.
std::string KeyList(const std::vector<std::string>& keys) {
  std::string list;
  for (const std::string& key : keys) list += (list.empty() ? " (" : ", ") + key;
  return list.empty() ? list : list + ")";
}

}  // namespace

TStationUnit::TStationUnit(TEventLoop& loop, const TCliOptions& options, const TIniFile& config, TDevice device,
                           int number, TStationValues& values, std::shared_ptr<const std::string> image)
    : loop_(loop),
      options_(options),
      config_(config),
      device_(std::move(device)),
      values_(values),
      image_(std::move(image)) {
  record_.Unit = number;
  record_.Config = options.ConfigPath;
  record_.ValuesFile = options.ValuesPath;
}

TStationUnit::~TStationUnit() {
  if (session_) session_->CommandEngine().Parser().OnValue = nullptr;
}

void TStationUnit::Start(std::function<void(TUnitRecord)> done) {
  done_ = std::move(done);
  record_.Start = std::chrono::system_clock::now();
  step_ = kOpen;
  session_ = std::make_unique<TPortSession>(loop_, device_.Path, options_);
  if (!options_.TranscriptsFolder.empty())
    transcript_ = std::make_unique<TUnitTranscript>(options_.TranscriptsFolder, record_.RecordId, device_.Path,
                                                    options_.ShowSecrets);
  if (options_.Verbose || transcript_) {
    session_->OnDialogueLine = [this, port = EscapeForLine(device_.Path)](const TDialogueLine& line) {
      if (options_.Verbose)
        std::cerr << port << ": " << DialogueText(line, options_.ShowSecrets, TLineEnds::AsSpaces) << '\n';
      if (transcript_) transcript_->Add(line);
    };
  }
  // The transfer's blocks, for whoever shows it; the lines sent to restart
  // the module into its boot loader are no part of it.
  session_->OnTransferProgress = [this](int blocks, int total) {
    if (step_ == kFirmware && OnProgress && total > 0) OnProgress(static_cast<int>(100LL * blocks / total));
  };
  // The file first: its port tool bar section is then replaced by the command line.
  session_->LoadConfiguration(config_);
  if (const std::string wrong = session_->SelectLine(); !wrong.empty()) return Finish(TUnitResult::Error, wrong);
  if (!session_->Open()) {
    // Held by another program (another station, a terminal program): the
    // unit was never reached, and its record says so apart from a failure.
    record_.PortBusy = session_->OpenBusy();
    return Finish(TUnitResult::Error, "cannot open: " + session_->OpenFailure());
  }
  if (image_ != nullptr) return Firmware();
  Enter();
}

// A module plugged in powers up: its boot loader, when it shows its menu
// within the boot wait, gets the image at once.
void TStationUnit::Firmware() {
  step_ = kFirmware;
  record_.FirmwareStep.emplace();
  TUpgradeRequest request;
  request.ImagePath = options_.FirmwarePath;
  request.ImageBytes = image_;
  request.WaitSeconds = options_.BootWaitSeconds;
  request.MayFindNoBootLoader = true;
  session_->Upgrade(request, [this](const TStepResult& result) {
    if (ended_) return;
    if (result.NoBootLoader) return FirmwareFromApplication();
    Flashed(result);
  });
}

// The application answered instead: its identity and values are checked
// first, so that only a unit that can then be provisioned is flashed. A
// module already on the version keeps it; any other one, in the
// configuration state already, is restarted into its boot loader and flashed.
void TStationUnit::FirmwareFromApplication() {
  session_->EnterConfigState([this](const TStepResult& result) {
    if (ended_ || !Took(result)) return;
    applicationAnswered_ = true;
    ReadIdentity([this] {
      const std::string version = record_.Firmware;
      record_.FirmwareStep->Before = version;
      if (!SettleValues()) return;
      step_ = kFirmware;
      if (version.empty()) return Finish(TUnitResult::Error, "the module's version reply was not understood");
      if (version == Utf8ToGbk(options_.FirmwareVersion)) {
        record_.FirmwareStep->After = version;
        record_.FirmwareStep->Skipped = true;
        return Apply();  // in the configuration state already
      }
      Flash(true);
    });
  });
}

void TStationUnit::Flash(bool restartFirst) {
  TUpgradeRequest request;
  request.ImagePath = options_.FirmwarePath;
  request.ImageBytes = image_;
  request.RestartFirst = restartFirst;
  request.InConfigState = restartFirst;
  // The restart's line, answered within the reply time-out, comes first.
  request.WaitSeconds = options_.BootWaitSeconds + (restartFirst ? (options_.ReplyTimeoutMs + 999) / 1000 : 0);
  session_->Upgrade(request, [this](const TStepResult& result) {
    if (!ended_) Flashed(result);
  });
}

// After the transfer the new application starts; it must report the version.
// A unit whose identity and values were not read before gets them now.
void TStationUnit::Flashed(const TStepResult& result) {
  NoteTransfer();
  if (!Took(result)) return;
  const int waitSeconds = options_.BootWaitSeconds + (options_.ReplyTimeoutMs + 999) / 1000;
  session_->AwaitApplication(waitSeconds, [this](const TStepResult& started) {
    if (ended_ || !Took(started)) return;
    const bool settled = applicationAnswered_;
    applicationAnswered_ = true;
    const auto checkVersion = [this, settled] {
      step_ = kFirmware;
      const std::string& version = record_.Firmware;
      record_.FirmwareStep->After = version;
      if (version.empty()) return Finish(TUnitResult::Error, "the module's version reply was not understood");
      if (version != Utf8ToGbk(options_.FirmwareVersion))
        return Finish(TUnitResult::Error, "the module reports version " + Shown(version) + VersionForm() +
                                              " after the transfer, not " + EscapeForLine(options_.FirmwareVersion));
      if (settled || SettleValues()) Apply();
    };
    if (!settled) return ReadIdentity(checkVersion);
    ReadVersion(checkVersion);
  });
}

void TStationUnit::ReadVersion(std::function<void()> then) {
  record_.Firmware.clear();
  session_->CommandEngine().Parser().OnValue = [this](std::string_view name, std::string_view value) {
    TakeVersion(name, value);
  };
  session_->RunQueries({TCmd::VER}, [this, then = std::move(then)](const TStepResult& result) {
    session_->CommandEngine().Parser().OnValue = nullptr;
    if (ended_ || !Took(result)) return;
    if (record_.Firmware.empty()) return Finish(TUnitResult::Error, "the module's version reply was not understood");
    then();
  });
}

void TStationUnit::TakeVersion(std::string_view name, std::string_view value) {
  const std::optional<TVersionReply> version = ReadVersionReply(name, value);
  if (!version) return;
  record_.Firmware = version->Text;
  versionFamily_ = version->Sign;
  versionIsHardware_ = CmdFromName(name) == TCmd::HDVER;
}

// What the transfer took, also when it failed or is cut short.
void TStationUnit::NoteTransfer() {
  record_.FirmwareStep->TransferSeconds = session_->UpgradeSeconds();
  record_.FirmwareStep->BlocksResent = session_->UpgradeResends();
}

// The older families answer the version query with "+HDVER:": a version
// that stays as it was may be that of the hardware.
std::string TStationUnit::VersionForm() const {
  if (!versionIsHardware_) return {};
  return " (\"+HDVER\", family " + std::string(HdVerSignName(versionFamily_)) + ")";
}

void TStationUnit::End(const std::string& reason, bool interrupted) {
  if (ended_) return;
  if (session_ && step_ == kFirmware && record_.FirmwareStep) NoteTransfer();
  // A transfer under way is told to the boot loader, which would wait for the rest.
  if (session_) session_->Link().Upgrade().CancelTransfer();
  record_.Interrupted = interrupted;
  Finish(TUnitResult::Error, reason);
}

bool TStationUnit::Took(const TStepResult& result) {
  for (const TErrorReply& error : result.Errors) record_.Errors.push_back({step_, error});
  if (result.Ok) return true;
  Finish(TUnitResult::Error, result.Failure);
  return false;
}

void TStationUnit::Enter() {
  step_ = kEnter;
  session_->EnterConfigState([this](const TStepResult& result) {
    if (ended_ || !Took(result)) return;
    ReadIdentity([this] {
      if (SettleValues()) Apply();
    });
  });
}

void TStationUnit::ReadIdentity(std::function<void()> then) {
  step_ = kIdentity;
  session_->CommandEngine().Parser().OnValue = [this](std::string_view name, std::string_view value) {
    IdentityValue(name, value);
  };
  // Single queries: with no script mode the version reply appends nothing.
  session_->RunQueries({TCmd::VER, TCmd::HDVER, TCmd::SN, TCmd::ICCID, TCmd::IMEI, TCmd::MEID},
                       [this, then = std::move(then)](const TStepResult& result) {
                         session_->CommandEngine().Parser().OnValue = nullptr;
                         // A module answers one of IMEI and MEID and refuses the other: the
                         // refusals of this step are kept in the record but fail nothing.
                         if (!ended_ && Took(result)) then();
                       });
}

void TStationUnit::IdentityValue(std::string_view name, std::string_view value) {
  // The version query's answer, in the form of the module's family; the older
  // ones answer the hardware version query in the same form.
  if (AtLineName(session_->Link().Port().LastSentText()) == "VER") return TakeVersion(name, value);
  const std::optional<TCmd> cmd = CmdFromName(name);
  if (!cmd) return;
  switch (*cmd) {
    case TCmd::HDVER: record_.Hardware = value; break;
    case TCmd::SN: record_.Sn = value; break;
    case TCmd::ICCID: record_.Iccid = value; break;
    case TCmd::IMEI: record_.Imei = value; break;
    case TCmd::MEID: record_.Meid = value; break;
    default: break;
  }
}

bool TStationUnit::SettleValues() {
  step_ = kValues;
  TStationValues::TSettled settled =
      values_.Settle(record_.Unit, {record_.Sn, record_.Iccid, record_.Imei, record_.Meid}, session_->Family());
  record_.Values = std::move(settled.Row);
  record_.NotSent = settled.LeftOut.Keys;
  if (!settled.Failure.empty()) {
    Finish(TUnitResult::Error, settled.Failure);
    return false;
  }
  record_.Retest = settled.Retest;
  record_.PassedWithoutValues = std::move(settled.PassedWithoutRow);
  settings_ = std::move(settled.Settings);
  leftOut_ = std::move(settled.LeftOut);
  return true;
}

void TStationUnit::Apply() {
  step_ = kApply;
  // Given now: what the firmware step read since does not change them.
  session_->Settings() = settings_;
  session_->ApplySettings([this](const TStepResult& result) {
    if (ended_ || !Took(result)) return;
    // The run ended after the version query: nothing of the configuration was sent.
    if (SentValues(session_->SentLines()).empty())
      return Finish(TUnitResult::Fail, "the set script sent no parameter");
    // The values it refused are checked too: the record shows what the module kept.
    setRefused_ = !result.Errors.empty();
    Verify();
  });
}

void TStationUnit::Verify() {
  step_ = kVerify;
  RunVerification(*session_, leftOut_, [this](const TStepResult& result, const TVerification& verification) {
    if (ended_ || !Took(result)) return;
    record_.Mismatches = verification.Mismatches;
    record_.NotVerified = verification.NotVerified;
    std::vector<std::string> refused;
    for (const TStepError& error : record_.Errors)
      if (error.Step == kApply) refused.emplace_back(AtLineName(error.Error.Sent));
    if (setRefused_ || !verification.Passed()) {
      std::string reason;
      if (!refused.empty()) reason = Values(refused.size()) + " refused" + KeyList(refused);
      if (const std::size_t n = verification.Mismatches.size(); n > 0) {
        std::vector<std::string> keys;
        for (const TMismatch& m : verification.Mismatches) keys.push_back(m.Key);
        if (!reason.empty()) reason += ", ";
        reason += std::to_string(n) + (n == 1 ? " mismatch" : " mismatches") + KeyList(keys);
      }
      if (reason.empty()) reason = "nothing verified: no value sent was read back";
      return Finish(TUnitResult::Fail, reason);
    }
    SaveDefault();
  });
}

void TStationUnit::SaveDefault() {
  if (!options_.SaveDefault) return Restart();
  step_ = kSaveDefault;
  session_->SendCommand("CFGTF", [this](const TStepResult& result) {
    if (ended_ || !Took(result)) return;
    if (!result.Errors.empty()) return Finish(TUnitResult::Fail, "saving the user default was refused");
    record_.SavedDefault = true;
    Restart();
  });
}

void TStationUnit::Restart() {
  if (!options_.Restart) return Finish(TUnitResult::Pass);
  step_ = kRestart;
  session_->SendCommand("Z", [this](const TStepResult& result) {
    if (ended_ || !Took(result)) return;
    if (!result.Errors.empty()) return Finish(TUnitResult::Fail, "the restart was refused");
    record_.Restarted = true;
    Finish(TUnitResult::Pass);
  });
}

void TStationUnit::Finish(TUnitResult result, std::string reason) {
  if (ended_) return;
  ended_ = true;
  record_.End = std::chrono::system_clock::now();
  record_.Port = device_.Path;
  record_.ById = device_.ById;
  record_.Result = result;
  // A module that never answered as an application could not tell who it is.
  if (result == TUnitResult::Error && step_ == kFirmware && !applicationAnswered_)
    reason += " (no identity: the module never answered as an application)";
  // Records never hold the command password, whatever is shown on the terminal.
  record_.Reason = MaskSecrets(reason);
  if (result == TUnitResult::Error) record_.Step = step_;
  if (transcript_) {
    std::string outcome = ResultName(result);
    if (!record_.Step.empty()) outcome += " in " + record_.Step;
    if (!record_.Reason.empty()) outcome += ": " + record_.Reason;
    const TUnitTranscript::TKept kept = transcript_->Close(outcome);
    record_.Transcript = kept.Path;
    record_.TranscriptFailure = kept.Failure;
  }
  if (session_) session_->CommandEngine().Parser().OnValue = nullptr;
  if (done_) done_(std::move(record_));
}

}  // namespace dtu::cli
