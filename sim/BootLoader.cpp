/*
 * Runs the simulated boot loader as a small phase machine. Menu waits for F, G or R; Question
 * waits for Y or N; Transfer hands each byte to the XModem receiver and turns its signals into
 * replies; MenuLater waits out a pause and then prints the menu again. Receive takes bytes one at
 * a time so that a G or R can return an exit and leave the rest of the chunk to the caller. Tick
 * and NextTimer let the owner drive the receiver's time-outs and the delayed menu, and all output
 * and transcript notes go through the shared ModuleOutput.
 */
#include "BootLoader.h"

#include <cstdio>
#include <fstream>

namespace dtu::sim {

// receiver_ is built from config_.xmodem after config has been moved in; this works because
// config_ is declared before receiver_, so it is initialised first.
BootLoader::BootLoader(Config config, ModuleOutput& out)
    : config_(std::move(config)), out_(out), receiver_(config_.xmodem) {}

// Clearing menuAnswered_ lets a later Connected reprint this menu. Enter runs at start and again
// when the pause after an abandoned transfer ends.
void BootLoader::Enter(Micros now) {
  phase_ = Phase::Menu;
  menuAnswered_ = false;
  out_.Note("boot loader started");
  out_.Send(now, std::string(kBootMenu));
}

void BootLoader::Connected(Micros now) {
  // After F, or after a finished transfer whose reply already ends in '>', menuAnswered_ stays
  // true, so no second menu is printed.
  if (phase_ == Phase::Menu && !menuAnswered_) out_.Send(now, std::string(kBootMenu));
}

BootLoader::Exit BootLoader::Receive(std::string_view bytes, Micros now) {
  // Bytes go through one at a time so that a phase change partway through a chunk routes the very
  // next byte to the right place. For example, the byte after 'Y' goes to the receiver and not to
  // Key.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (phase_ == Phase::Transfer) {
      Signals(receiver_.Receive(bytes.substr(i, 1), now), now);
      continue;
    }
    Exit exit = Key(bytes[i], now);
    if (exit != Exit::None) return exit;  // the rest belongs to the application
  }
  return Exit::None;
}

BootLoader::Exit BootLoader::Key(char key, Micros now) {
  switch (phase_) {
    case Phase::Menu:
      // Keys are case-sensitive: 'f', 'g' and 'r' fall through to the ignored case.
      if (key == 'F') {
        menuAnswered_ = true;
        phase_ = Phase::Question;
        out_.Send(now, std::string(kUpdateQuestion));
      } else if ((key == 'G' || key == 'R') && config_.stuck) {
        out_.Send(now, std::string(1, key) + "\r\n" + std::string(kBootMenu));
        out_.Note("boot loader: stays (fault)");
      } else if (key == 'G' || key == 'R') {
        out_.Send(now, std::string(1, key) + "\r\n");
        out_.Note(key == 'G' ? "boot loader: run application" : "boot loader: restart");
        return key == 'G' ? Exit::RunApplication : Exit::Restart;
      }
      return Exit::None;  // other keys are ignored
    case Phase::Question:
      // Any key other than Y or N leaves the question open. N returns to Menu with menuAnswered_
      // still true from F.
      if (key == 'Y') {
        phase_ = Phase::Transfer;
        out_.Send(now, std::string(kUpdateConfirmed));
        // Flash erase: the first request comes after a pause, and never in
        // the same write as the confirmation.
        receiver_.Start(now + config_.eraseTime);
        out_.Note("XModem receiver started");
      } else if (key == 'N') {
        phase_ = Phase::Menu;
        out_.Send(now, "N\r\n" + std::string(kBootMenu));
      }
      return Exit::None;
    case Phase::Transfer:
    // In Transfer, bytes never reach Key. In MenuLater, every byte is ignored until Tick reaches
    // menuAt_.
    case Phase::MenuLater:
      return Exit::None;
  }
  return Exit::None;
}

void BootLoader::Signals(const std::vector<XModemReceiver::Signal>& signals, Micros now) {
  using Signal = XModemReceiver::Signal;
  // Notes the receiver gathered for this byte or tick go to the transcript first, ahead of the
  // replies to its signals.
  CollectNotes();
  for (Signal signal : signals) {
    switch (signal) {
      case Signal::RequestCrc:
        out_.Send(now, "C");
        break;
      case Signal::Ack:
        out_.Send(now, std::string(1, kAck));
        break;
      case Signal::Nak:
        out_.Send(now, std::string(1, kNak));
        break;
      case Signal::Finished:
        // A failed save is answered like a cancel: two CAN bytes and the same pause before the
        // menu. imagesReceived_ counts only images that were saved, or accepted when there is no
        // path.
        if (SaveImage()) {
          ++imagesReceived_;
          if (config_.finalReplyGap) {
            out_.Send(now, std::string(kTransferDone.substr(0, 1)));
            // With a gap of 200 ms, the ACK leaves at now and CR LF '>' leaves 200 ms later, as
            // two separate writes.
            out_.Send(now + *config_.finalReplyGap, std::string(kTransferDone.substr(1)));
            out_.Note("final reply split (fault)");
          } else {
            out_.Send(now, std::string(kTransferDone));
          }
          phase_ = Phase::Menu;
          menuAnswered_ = true;  // the prompt '>' ends the final reply
        } else {
          out_.Send(now, std::string(2, kCan));
          Abandon(now);
        }
        break;
      case Signal::Cancel:
        out_.Send(now, std::string(2, kCan));
        Abandon(now);
        break;
      case Signal::GaveUp:
      // These two send nothing back; the transfer is only dropped, and the menu returns after
      // menuAfterCancel.
      case Signal::SenderCancelled:
        Abandon(now);
        break;
    }
  }
}

void BootLoader::Abandon(Micros now) {
  out_.Note("transfer abandoned");
  phase_ = Phase::MenuLater;
  // For example, with menuAfterCancel at 1 s and an abandon at 5 s, Tick prints the menu at 6 s.
  menuAt_ = now + config_.menuAfterCancel;
}

bool BootLoader::SaveImage() {
  const std::string& image = receiver_.Image();
  // Without a path the image still counts as received; only its size is noted.
  if (config_.imagePath.empty()) {
    out_.Note("image of " + std::to_string(image.size()) + " bytes received (no image path: not saved)");
    return true;
  }
  // Written beside the target and renamed, so a reader never sees half an image.
  std::string temp = config_.imagePath + ".part";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
    file.close();
    // The stream is checked after close, so a failure while flushing also counts as a write
    // failure.
    if (!file) {
      std::remove(temp.c_str());
      out_.Note("cannot write the image to " + temp);
      return false;
    }
  }
  // If the rename fails, the .part file is removed and the failure is answered like a write
  // failure.
  if (std::rename(temp.c_str(), config_.imagePath.c_str()) != 0) {
    std::remove(temp.c_str());
    out_.Note("cannot rename the image to " + config_.imagePath);
    return false;
  }
  out_.Note("image of " + std::to_string(image.size()) + " bytes saved to " + config_.imagePath);
  return true;
}

void BootLoader::Tick(Micros now) {
  if (phase_ == Phase::Transfer) {
    // During the transfer, the receiver's timed signals (repeated requests, giving up) are
    // answered exactly like signals caused by bytes.
    Signals(receiver_.Tick(now), now);
  } else if (phase_ == Phase::MenuLater && now >= menuAt_) {
    // Enter sets the phase back to Menu, so this fires once per abandoned transfer.
    Enter(now);
  }
}

std::optional<Micros> BootLoader::NextTimer() const {
  // Each phase reports exactly the deadline that Tick acts on; Menu and Question have none.
  if (phase_ == Phase::Transfer) return receiver_.NextTimer();
  if (phase_ == Phase::MenuLater) return menuAt_;
  return std::nullopt;
}

void BootLoader::CollectNotes() {
  for (auto& note : receiver_.TakeNotes()) out_.Note(std::move(note));
}

}  // namespace dtu::sim
