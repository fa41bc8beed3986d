#pragma once
// Firmware upgrade through the module's boot loader: answers the boot menu,
// then sends the selected image with XModem-CRC, one 133-byte block after
// the other, each after the previous one was acknowledged. The first block
// after the boot loader's 'C' goes on a tick of the 10 ms timer tmrXModemTx;
// every later block (and a repeat after a NAK) goes at once from the reply
// that asks for it, and the tick is the fallback when that hand-over fails.
// Everything runs on the main thread.
//
// Wiring:
//   - the receive dispatcher calls DispatchUpgradeBlock(rx) first with every
//     block and stops when it returns true (or calls HandleHandshake, then
//     HandleUpgradeReply while UpgradeState() is not UpIdle);
//   - the click on btnFwUp calls BeginImageSelection(); when it returns true
//     the window shows its file dialog (DialogTexts()) and passes the chosen
//     path to OpenImage(); a cancelled dialog calls nothing;
//   - the window's close handler calls ReleaseImage() (the destructor does too).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/DialogLogSink.h"
#include "support/MainThread.h"
#include "upgrade/FirmwareImage.h"
#include "upgrade/UpgradeSeams.h"
#include "upgrade/XModemBlock.h"

namespace dtu {

enum class TUpgradeState : std::uint8_t {
  UpIdle = 0,
  UpAwaitStart = 1,
  UpSendNext = 2,
  UpAwaitAck = 3,
  UpAwaitFinish = 4,
};

// Texts for the window's file dialog; its two filters are "<name>(*.bin)" and "<name>(*.*)".
struct FirmwareDialogTexts {
  std::string Title;
  std::string FirmwareFilterName;
  std::string AllFilterName;
  std::string DefaultSuffix;  // "bin"
};

class TFirmwareUpgrade {
 public:
  // Creates tmrXModemTx (10 ms, periodic, stopped) and the 200 ms
  // single-shot timer that gathers the final reply, from `timers`.
  TFirmwareUpgrade(UpgradeSeams seams, IDialogLog& log, ITimerFactory& timers);
  ~TFirmwareUpgrade();
  TFirmwareUpgrade(const TFirmwareUpgrade&) = delete;
  TFirmwareUpgrade& operator=(const TFirmwareUpgrade&) = delete;

  // --- Selecting the image (btnSysClick, tag 3) ---
  // Port closed: logs "info_ComNoOpen" in red and returns false. Otherwise logs
  // "info_SlctFwFile" and returns true: the window then shows its dialog.
  bool BeginImageSelection();
  FirmwareDialogTexts DialogTexts() const;
  // The path chosen in the dialog (UTF-8, as the file system has it). Releases
  // the previous image, opens this one and logs its name and size. A file that
  // cannot be opened is logged in red; no image is selected then.
  bool OpenImage(const std::string& path);
  // The same for an image already read into memory, named `name` in the log.
  void OpenImageBytes(const std::string& name, std::shared_ptr<const std::string> bytes);
  // Closes the image. A transfer under way cannot go on without it and goes
  // back to waiting for the boot loader's 'C'.
  void ReleaseImage();
  bool HasImage() const { return image_.IsOpen(); }

  // The boot loader took the whole image: told right after the success line
  // is logged, before the final reply and the restart command.
  std::function<void()> OnSucceeded;

  // --- Receiving ---
  // The boot-loader handshake, tried on every received block before anything
  // else: the menu is answered "F", the question "Y", and the confirmation
  // "Y\r\n" starts waiting for the transfer. True when the block was one of these.
  bool HandleHandshake(std::string_view rx);
  // A block received while an upgrade is under way (not UpIdle); ignored in UpIdle.
  void HandleUpgradeReply(std::string_view block);
  // HandleHandshake, then HandleUpgradeReply while not UpIdle. True when the
  // upgrade took the block; false means it belongs to the AT dialogue.
  bool DispatchUpgradeBlock(std::string_view rx);

  // What the confirmation "Y\r\n" does: UpAwaitStart and tmrXModemTx running.
  void StartAwaitingTransfer();

  // Ends an upgrade under way from this side: CAN CAN tells the boot loader,
  // which would otherwise wait for the rest of the image. Idle afterwards;
  // nothing to do when idle.
  void CancelTransfer();

  // How the end of a transfer is taken. By default as in the window: the
  // final reply is gathered for 200 ms and only the whole reply finishes.
  // With `ackFinishes` the ACK of EOT finishes the transfer, as the image
  // has then arrived whole; the boot loader's prompt after it is awaited up
  // to `promptWaitMs`, and the transfer finishes without it then.
  void SetFinalReplyRules(int promptWaitMs, bool ackFinishes);

  // NAKs in a row for one block, or for EOT, that end the transfer with
  // CAN CAN: the boot loader refuses it, and repeating it would only flood
  // the line.
  static constexpr int MaxNaksInRow = 10;

  // The tick of tmrXModemTx; sends the next block, a repeat, or EOT.
  void tmrXModemTxTimer();

  TUpgradeState UpgradeState() const { return state_; }
  std::uint8_t BlockNumber() const { return blockNumber_; }
  std::int32_t BlocksSent() const { return blocksSent_; }
  std::int32_t TotalParts() const { return totalParts_; }
  // Blocks (and EOT) sent again after a NAK in the last transfer; kept after its end.
  std::int32_t Resends() const { return resends_; }

 private:
  enum class TPending : std::uint8_t { NextBlock, SameBlock, Eot };

  void SetState(TUpgradeState state);
  void UpdateTransferLine();
  // A reply under the rules of every state, the final reply gathering aside.
  void ApplyReply(std::string_view block);
  // In UpAwaitFinish: gathers the final reply when it comes in pieces.
  void GatherFinalReply(std::string_view block);
  // The same with the ACK of EOT finishing the transfer.
  void GatherAfterAck(std::string_view block);
  void GatherTimeout();
  void StopGathering();
  // Sends what UpSendNext waits for. `fromReply`: a failed hand-over leaves
  // everything as it was for the next tick.
  void SendPending(bool fromReply);
  void StartTransfer();
  void AdvanceBlock();
  void Finish(std::string_view reply);
  void EndedEarly(std::string_view reply);
  // The boot loader NAKed the block or EOT MaxNaksInRow times in a row.
  void Refused();
  void AbandonForReadError(const std::string& reason);
  void SendCancel();
  bool SendRaw(const std::uint8_t* data, std::size_t length);
  void LogStream(std::string_view hex);
  std::string Text(std::string_view key) const;
  std::string TextOr(std::string_view key, std::string_view fallback) const;

  UpgradeSeams seams_;
  IDialogLog& log_;
  std::unique_ptr<ITimer> timer_;
  std::unique_ptr<ITimer> gatherTimer_;
  TFirmwareImage image_;

  TUpgradeState state_ = TUpgradeState::UpIdle;
  std::uint8_t blockNumber_ = 0;
  std::int32_t blocksSent_ = 0;
  std::uint32_t upgradeStartTick_ = 0;
  std::int32_t totalParts_ = 0;
  TPending pending_ = TPending::NextBlock;
  TImageStamp imageStamp_;     // the image as the transfer started with it
  TXModemBlock lastBlock_{};  // kept for a NAK, so a repeat carries the same bytes
  std::string gathered_;      // pieces of the final reply so far
  bool transferLine_ = false;  // what SetTransferLine was last told
  std::int32_t resends_ = 0;
  bool ackFinishes_ = false;   // SetFinalReplyRules
  int naksInRow_ = 0;          // for what was sent last
};

}  // namespace dtu
