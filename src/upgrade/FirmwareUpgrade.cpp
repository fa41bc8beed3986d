#include "upgrade/FirmwareUpgrade.h"

#include <chrono>
#include <climits>
#include <filesystem>

#include "support/FilePath.h"
#include "support/Gbk.h"
#include "support/TextHelpers.h"
#include "upgrade/BootLoaderTexts.h"

namespace dtu {

namespace {

constexpr int XModemTickMs = 10;
// The boot loader answers EOT with ACK at once and CR LF '>' after writing
// its flash: with a short read gap the two may come as separate blocks.
constexpr int FinalReplyGatherMs = 200;
constexpr std::string_view Separator = "-------------------------------";

void FillDefaults(UpgradeSeams& s) {
  if (!s.WritePortData) s.WritePortData = [](const std::uint8_t*, std::size_t) { return false; };
  if (!s.SetTransferLine) s.SetTransferLine = [](bool) {};
  if (!s.SendText) s.SendText = [](std::string_view) {};
  if (!s.LastSentText) s.LastSentText = [] { return std::string(); };
  if (!s.PortIsOpen) s.PortIsOpen = [] { return false; };
  if (!s.SetProgressVisible) s.SetProgressVisible = [](bool) {};
  if (!s.SetProgressTotal) s.SetProgressTotal = [](int) {};
  if (!s.SetProgressPosition) s.SetProgressPosition = [](int) {};
  if (!s.LangText) s.LangText = [](std::string_view key) { return std::string(key); };
  if (!s.TickCount) {
    s.TickCount = [] {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
      return static_cast<std::uint32_t>(ms.count());
    };
  }
  if (!s.RestartAfterUpgrade) s.RestartAfterUpgrade = [] { return true; };
  if (!s.ShowDataStream) s.ShowDataStream = [] { return false; };
}

std::string_view AsText(const std::uint8_t* data, std::size_t length) {
  return {reinterpret_cast<const char*>(data), length};
}

// The first one to three bytes of the final reply.
bool BeginsFinalReply(std::string_view bytes) {
  return !bytes.empty() && bytes.size() < UpgradeFinalReply.size() && UpgradeFinalReply.starts_with(bytes);
}

}  // namespace

TFirmwareUpgrade::TFirmwareUpgrade(UpgradeSeams seams, IDialogLog& log, ITimerFactory& timers)
    : seams_(std::move(seams)), log_(log), timer_(timers.CreateTimer()), gatherTimer_(timers.CreateTimer()) {
  FillDefaults(seams_);
  timer_->SetInterval(XModemTickMs);
  timer_->SetSingleShot(false);
  timer_->OnTimeout = [this] { tmrXModemTxTimer(); };
  gatherTimer_->SetInterval(FinalReplyGatherMs);
  gatherTimer_->SetSingleShot(true);
  gatherTimer_->OnTimeout = [this] { GatherTimeout(); };
}

TFirmwareUpgrade::~TFirmwareUpgrade() {
  timer_->Stop();
  timer_->OnTimeout = nullptr;
  gatherTimer_->Stop();
  gatherTimer_->OnTimeout = nullptr;
  if (transferLine_) seams_.SetTransferLine(false);
}

void TFirmwareUpgrade::SetState(TUpgradeState state) {
  state_ = state;
  if (state_ != TUpgradeState::UpAwaitFinish) StopGathering();
  UpdateTransferLine();
}

// The port runs its transfer settings while a transfer can run: under way
// (not UpIdle) and with an image to send.
void TFirmwareUpgrade::UpdateTransferLine() {
  const bool wanted = state_ != TUpgradeState::UpIdle && image_.IsOpen();
  if (wanted == transferLine_) return;
  transferLine_ = wanted;
  seams_.SetTransferLine(wanted);
}

std::string TFirmwareUpgrade::Text(std::string_view key) const { return seams_.LangText(key); }

// For lines the catalogue may not hold yet: its text when it has one.
std::string TFirmwareUpgrade::TextOr(std::string_view key, std::string_view fallback) const {
  std::string text = seams_.LangText(key);
  return text == key ? std::string(fallback) : text;
}

// ---------------------------------------------------------------- selection

bool TFirmwareUpgrade::BeginImageSelection() {
  if (!seams_.PortIsOpen()) {
    log_.LogError(Text("info_ComNoOpen"));
    return false;
  }
  log_.LogInfo(Text("info_SlctFwFile"));
  return true;
}

FirmwareDialogTexts TFirmwareUpgrade::DialogTexts() const {
  return {Text("info_SlctFwFile"), Text("info_FwFile"), Text("info_AllFile"), "bin"};
}

bool TFirmwareUpgrade::OpenImage(const std::string& path) {
  ReleaseImage();
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(PathOf(path), ec);
  const std::string shown = Utf8ToGbk(ec ? path : TextOf(full));
  std::string error;
  if (!image_.Open(path, error)) {
    log_.LogError("Cannot open " + shown + ": " + error);
    return false;
  }
  log_.LogInfo("");
  log_.LogInfo("[ File name ]: " + shown);
  log_.LogInfo("[ File size ]: " + std::to_string(image_.Size()) + " Bytes");
  log_.LogInfo(Text("info_ReloadRepower"));
  UpdateTransferLine();
  return true;
}

void TFirmwareUpgrade::OpenImageBytes(const std::string& name, std::shared_ptr<const std::string> bytes) {
  ReleaseImage();
  image_.OpenBytes(std::move(bytes));
  log_.LogInfo("");
  log_.LogInfo("[ File name ]: " + Utf8ToGbk(name));
  log_.LogInfo("[ File size ]: " + std::to_string(image_.Size()) + " Bytes");
  log_.LogInfo(Text("info_ReloadRepower"));
  UpdateTransferLine();
}

void TFirmwareUpgrade::ReleaseImage() {
  image_.Close();
  // Without its image a transfer cannot go on; the next 'C' starts over.
  if (state_ == TUpgradeState::UpSendNext || state_ == TUpgradeState::UpAwaitAck ||
      state_ == TUpgradeState::UpAwaitFinish) {
    SendCancel();
    SetState(TUpgradeState::UpAwaitStart);
    blockNumber_ = 0;
    blocksSent_ = 0;
    seams_.SetProgressVisible(false);
  }
  UpdateTransferLine();
}

// ---------------------------------------------------------------- receiving

bool TFirmwareUpgrade::HandleHandshake(std::string_view rx) {
  // First the question to our "F": a menu shown twice (at power-on, and again
  // when the port opened) can share its block with the question, and a
  // second "F" would go where "Y" is awaited.
  if (rx.find(UpgradeQuestionText) != std::string_view::npos && seams_.LastSentText() == MenuAnswerText) {
    log_.LogInfo(rx);
    seams_.SendText(QuestionAnswerText);
    return true;
  }
  if (rx.find(BootMenuText) != std::string_view::npos) {
    log_.LogInfo(rx);
    seams_.SendText(MenuAnswerText);
    return true;
  }
  if (rx == UpgradeConfirmText && seams_.LastSentText() == QuestionAnswerText) {
    log_.LogInfo(rx);
    StartAwaitingTransfer();
    return true;
  }
  return false;
}

bool TFirmwareUpgrade::DispatchUpgradeBlock(std::string_view rx) {
  if (HandleHandshake(rx)) return true;
  if (state_ == TUpgradeState::UpIdle) return false;
  HandleUpgradeReply(rx);
  return true;
}

void TFirmwareUpgrade::StartAwaitingTransfer() {
  SetState(TUpgradeState::UpAwaitStart);
  timer_->Start();
}

void TFirmwareUpgrade::HandleUpgradeReply(std::string_view block) {
  if (state_ == TUpgradeState::UpIdle) return;
  if (seams_.ShowDataStream()) {
    log_.LogReceived("[ Rcv ]:");
    log_.LogReceived(TextToHex(block, ""));
  }
  if (state_ == TUpgradeState::UpAwaitFinish) {
    GatherFinalReply(block);
  } else {
    ApplyReply(block);
  }
}

void TFirmwareUpgrade::SetFinalReplyRules(int promptWaitMs, bool ackFinishes) {
  gatherTimer_->SetInterval(promptWaitMs);
  ackFinishes_ = ackFinishes;
}

// The final reply may come in pieces: they are gathered for up to 200 ms.
// Whatever does not make the whole reply keeps the meaning it has alone.
void TFirmwareUpgrade::GatherFinalReply(std::string_view block) {
  if (ackFinishes_) {
    GatherAfterAck(block);
    return;
  }
  if (gathered_.empty() && !BeginsFinalReply(block)) {
    ApplyReply(block);
    return;
  }
  std::string joined = gathered_ + std::string(block);
  if (joined == UpgradeFinalReply) {
    Finish(joined);
    return;
  }
  if (BeginsFinalReply(joined)) {
    gathered_ = std::move(joined);
    if (!gatherTimer_->IsActive()) gatherTimer_->Start();
    return;
  }
  // This piece does not go on with the final reply: what came before counts
  // as it would have alone, then this piece is taken afresh.
  const std::string earlier = gathered_;
  StopGathering();
  ApplyReply(earlier);
  if (state_ == TUpgradeState::UpAwaitFinish) {
    GatherFinalReply(block);
  } else {
    ApplyReply(block);
  }
}

// Once the ACK of EOT is in, the rest of the final reply is only waited for:
// the whole reply, anything else or the end of the wait finish alike.
void TFirmwareUpgrade::GatherAfterAck(std::string_view block) {
  if (gathered_.empty() && (block.empty() || static_cast<std::uint8_t>(block[0]) != XmAck)) {
    ApplyReply(block);
    return;
  }
  std::string joined = gathered_ + std::string(block);
  if (BeginsFinalReply(joined)) {
    gathered_ = std::move(joined);
    if (!gatherTimer_->IsActive()) gatherTimer_->Start();
    return;
  }
  Finish(joined);
}

void TFirmwareUpgrade::GatherTimeout() {
  if (state_ != TUpgradeState::UpAwaitFinish || gathered_.empty()) return;
  const std::string earlier = gathered_;
  if (ackFinishes_) {
    Finish(earlier);
    return;
  }
  StopGathering();
  ApplyReply(earlier);
}

void TFirmwareUpgrade::StopGathering() {
  gatherTimer_->Stop();
  gathered_.clear();
}

void TFirmwareUpgrade::ApplyReply(std::string_view block) {
  if (state_ == TUpgradeState::UpIdle) return;
  if (block.size() == 1) {
    switch (static_cast<std::uint8_t>(block[0])) {
      case XmAck:
        if (state_ == TUpgradeState::UpAwaitAck) {
          naksInRow_ = 0;
          AdvanceBlock();
          pending_ = TPending::NextBlock;
          SetState(TUpgradeState::UpSendNext);
          SendPending(true);
        }
        break;
      case XmNak:
        // Before any block there is nothing to repeat, so a NAK then is ignored.
        if ((state_ == TUpgradeState::UpAwaitAck || state_ == TUpgradeState::UpAwaitFinish) &&
            ++naksInRow_ >= MaxNaksInRow) {
          Refused();
        } else if (state_ == TUpgradeState::UpAwaitAck) {
          ++resends_;
          pending_ = TPending::SameBlock;
          SetState(TUpgradeState::UpSendNext);
          SendPending(true);
        } else if (state_ == TUpgradeState::UpAwaitFinish) {
          ++resends_;
          pending_ = TPending::Eot;
          SetState(TUpgradeState::UpSendNext);
          SendPending(true);
        }
        break;
      case XmCrcRequest:
        log_.LogInfo(Text("info_ModuleRTS"));
        if (!image_.IsOpen()) {
          log_.LogError(Text("info_AbsentFwFlie"));
        } else {
          StartTransfer();
        }
        break;
      default:
        break;
    }
    return;
  }
  if (block.size() == 4) {
    if (block != UpgradeFinalReply) return;
    if (state_ == TUpgradeState::UpAwaitFinish) {
      Finish(block);
    } else {
      EndedEarly(block);
    }
    return;
  }
  // Any other length: the transfer is over as far as this side can tell.
  // Unless the boot loader cancelled it itself, it is told so.
  if (block.find("\x18\x18") == std::string_view::npos) SendCancel();
  SetState(TUpgradeState::UpIdle);
}

void TFirmwareUpgrade::StartTransfer() {
  upgradeStartTick_ = seams_.TickCount();
  const std::int64_t size = image_.Size();
  const std::int64_t parts = size < 0 ? 1 : size / static_cast<std::int64_t>(XmDataSize) + 1;
  totalParts_ = parts > INT_MAX ? INT_MAX : static_cast<std::int32_t>(parts);
  if (!image_.Rewind()) {
    AbandonForReadError("cannot seek to the start");
    return;
  }
  imageStamp_ = image_.Stamp();
  seams_.SetProgressTotal(totalParts_);
  seams_.SetProgressPosition(0);
  seams_.SetProgressVisible(true);
  log_.LogInfo(Text("info_Sending"));
  blockNumber_ = 0;
  blocksSent_ = 0;
  naksInRow_ = 0;
  resends_ = 0;
  AdvanceBlock();
  pending_ = TPending::NextBlock;
  SetState(TUpgradeState::UpSendNext);
}

void TFirmwareUpgrade::AdvanceBlock() {
  blockNumber_ = blockNumber_ == 255 ? 0 : static_cast<std::uint8_t>(blockNumber_ + 1);
  ++blocksSent_;
}

void TFirmwareUpgrade::Finish(std::string_view reply) {
  SetState(TUpgradeState::UpIdle);
  blockNumber_ = 0;
  blocksSent_ = 0;
  seams_.SetProgressVisible(false);

  const std::uint32_t elapsedMs = seams_.TickCount() - upgradeStartTick_;  // wraps like the tick count
  log_.LogInfo(Text("info_FwUpOver"));
  if (OnSucceeded) OnSucceeded();
  log_.LogInfo(Text("info_FwUpTime") + std::to_string(elapsedMs / 1000));
  log_.LogInfo(Separator);

  timer_->Stop();
  log_.LogInfo(reply);

  if (seams_.RestartAfterUpgrade()) {
    SendRaw(&RestartCommandByte, 1);
    if (seams_.ShowDataStream()) LogStream("52");
  }
  image_.Close();
  UpdateTransferLine();
}

// The boot loader closed its receive before our EOT: whatever it printed, the
// image did not arrive whole, so this must not read as a success.
void TFirmwareUpgrade::EndedEarly(std::string_view reply) {
  SetState(TUpgradeState::UpIdle);
  blockNumber_ = 0;
  blocksSent_ = 0;
  seams_.SetProgressVisible(false);
  timer_->Stop();
  log_.LogInfo(reply);
  log_.LogError(TextOr("info_FwUpEarlyEnd",
                       "Firmware upgrade failed: the module ended the transfer before the whole image was sent"));
}

void TFirmwareUpgrade::Refused() {
  const bool eot = state_ == TUpgradeState::UpAwaitFinish;
  const std::int32_t block = blocksSent_;
  SendCancel();
  SetState(TUpgradeState::UpIdle);
  blockNumber_ = 0;
  blocksSent_ = 0;
  naksInRow_ = 0;
  seams_.SetProgressVisible(false);
  timer_->Stop();
  log_.LogError(eot ? TextOr("info_FwUpEotRefused",
                             "Firmware upgrade failed: the boot loader refused the end of the transfer (EOT)")
                    : TextOr("info_FwUpBlockRefused", "Firmware upgrade failed: the boot loader refused block") +
                          " " + std::to_string(block));
}

void TFirmwareUpgrade::CancelTransfer() {
  if (state_ == TUpgradeState::UpIdle) return;
  SendCancel();
  SetState(TUpgradeState::UpIdle);
  blockNumber_ = 0;
  blocksSent_ = 0;
  seams_.SetProgressVisible(false);
  timer_->Stop();
}

void TFirmwareUpgrade::SendCancel() {
  static constexpr std::uint8_t kCancel[] = {XmCan, XmCan};
  SendRaw(kCancel, sizeof kCancel);
  if (seams_.ShowDataStream()) LogStream("1818");
}

void TFirmwareUpgrade::AbandonForReadError(const std::string& reason) {
  SendCancel();
  SetState(TUpgradeState::UpIdle);
  blockNumber_ = 0;
  blocksSent_ = 0;
  seams_.SetProgressVisible(false);
  timer_->Stop();
  image_.Close();
  log_.LogError(TextOr("info_FwReadFail", "Firmware upgrade stopped: the firmware file cannot be read") + " (" +
                reason + ")");
}

// ---------------------------------------------------------------- sending

bool TFirmwareUpgrade::SendRaw(const std::uint8_t* data, std::size_t length) {
  return seams_.WritePortData(data, length);
}

void TFirmwareUpgrade::LogStream(std::string_view hex) {
  log_.LogSent("[ Send ]:");
  log_.LogSent(hex);
}

void TFirmwareUpgrade::tmrXModemTxTimer() { SendPending(false); }

void TFirmwareUpgrade::SendPending(bool fromReply) {
  if (state_ != TUpgradeState::UpSendNext) return;
  if (!image_.IsOpen()) {  // released under way; wait for a new 'C'
    SetState(TUpgradeState::UpAwaitStart);
    return;
  }

  if (pending_ == TPending::NextBlock) {
    std::uint8_t piece[XmDataSize];
    std::string error;
    const std::ptrdiff_t got = image_.ReadPiece(piece, sizeof piece, error);
    if (got < 0) {
      AbandonForReadError(error);
      return;
    }
    // Pieces of a file rewritten under way would make an image that never
    // existed, or end it early as if complete.
    if (!(image_.Stamp() == imageStamp_)) {
      AbandonForReadError("the file was changed during the transfer");
      return;
    }
    if (got == 0) {
      pending_ = TPending::Eot;
    } else {
      lastBlock_ = BuildXModemBlock(blockNumber_, piece, static_cast<std::size_t>(got));
      pending_ = TPending::SameBlock;
    }
  }

  // A tick does not look at the hand-over: a block that went nowhere is
  // waited for like any other (a port closed under way stalls the transfer).
  if (pending_ == TPending::Eot) {
    if (!SendRaw(&XmEot, 1) && fromReply) return;
    if (seams_.ShowDataStream()) LogStream("04");
    SetState(TUpgradeState::UpAwaitFinish);
    return;
  }

  if (!SendRaw(lastBlock_.data(), lastBlock_.size()) && fromReply) return;
  seams_.SetProgressPosition(blocksSent_);
  if (seams_.ShowDataStream()) LogStream(TextToHex(AsText(lastBlock_.data(), lastBlock_.size()), ""));
  SetState(TUpgradeState::UpAwaitAck);
}

}  // namespace dtu
