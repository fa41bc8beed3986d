/*
 * Runs the receiving side of an XModem-CRC transfer as a phase machine. Start resets it to
 * Requesting, and Receive feeds line bytes one at a time through Byte. Tick fires the time-outs
 * that NextTimer announces, so the caller must tick no later than that time. Both Receive and Tick
 * return the Signals the caller should send, while notes collect until TakeNotes. Once Done, bytes
 * and ticks do nothing until Start is called again.
 */
#include "XModemReceiver.h"

#include <cstdio>

#include "Crc16.h"

namespace dtu::sim {
namespace {

// The cast keeps bytes above 0x7F from sign-extending, so they print as two hex digits.
std::string HexByte(char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(byte));
  return text;
}

}  // namespace

XModemReceiver::XModemReceiver(const Config& config) : config_(config) {}

// The fault counters are reset here too, so each transfer gets its own injected faults.
void XModemReceiver::Start(Micros firstRequestAt) {
  phase_ = Phase::Requesting;
  nextRequestAt_ = firstRequestAt;
  requestsSent_ = 0;
  lastByteAt_ = firstRequestAt;
  block_.clear();
  image_.clear();
  expected_ = 1;
  blocksReceived_ = 0;
  errorsInRow_ = 0;
  faultNaksDone_ = 0;
  faultEotNaksDone_ = 0;
  faultRestartDone_ = false;
  pendingCan_ = false;
}

// Stops at the first byte after Done, so whatever follows EOT in the same chunk is not taken as
// part of the transfer.
std::vector<XModemReceiver::Signal> XModemReceiver::Receive(std::string_view bytes, Micros now) {
  std::vector<Signal> out;
  for (char byte : bytes) {
    if (phase_ == Phase::Done) break;  // what follows is no longer ours
    Byte(byte, now, out);
  }
  return out;
}

void XModemReceiver::Byte(char byte, Micros now, std::vector<Signal>& out) {
  lastByteAt_ = now;
  switch (phase_) {
    case Phase::Requesting:
    case Phase::AwaitHeader:
      if (byte == kCan) {
        // Two CAN in a row cancel; a single one may be line noise.
        if (pendingCan_) {
          notes_.push_back("sender cancelled the transfer");
          Finish(Signal::SenderCancelled, out);
        }
        pendingCan_ = true;
        return;
      }
      // Any other byte breaks up a CAN pair.
      pendingCan_ = false;
      if (byte == kSoh) {
        phase_ = Phase::InBlock;
        // The buffer keeps the SOH, so a whole block is 133 bytes: SOH, number, complement, 128
        // data bytes and two CRC bytes.
        block_.assign(1, byte);
      } else if (byte == kEot) {
        if (faultEotNaksDone_ < config_.nakEotTimes) {
          // Some receivers NAK the first EOT to make sure it was no line noise.
          ++faultEotNaksDone_;
          notes_.push_back("EOT after " + std::to_string(blocksReceived_) + " blocks answered with NAK (fault)");
          phase_ = Phase::AwaitHeader;  // the sender has begun: no more 'C'
          out.push_back(Signal::Nak);
          return;
        }
        notes_.push_back("EOT after " + std::to_string(blocksReceived_) + " blocks");
        Finish(Signal::Finished, out);
      } else if (phase_ == Phase::AwaitHeader) {
        // Once blocks have begun, a stray byte means the framing is lost. Bytes are then swallowed
        // until purgeQuiet of silence, and a NAK asks for the block again.
        notes_.push_back("unexpected byte " + HexByte(byte) + " instead of a block; purging");
        phase_ = Phase::Purging;
      }
      // Before the first block, stray bytes are ignored and 'C' goes on.
      return;
    case Phase::InBlock:
      block_ += byte;
      if (block_.size() == kBlockSize) CheckBlock(out);
      return;
    case Phase::Purging:
    case Phase::Done:
      return;
  }
}

void XModemReceiver::CheckBlock(std::vector<Signal>& out) {
  phase_ = Phase::AwaitHeader;
  auto number = static_cast<unsigned char>(block_[1]);
  auto complement = static_cast<unsigned char>(block_[2]);
  std::string_view data = std::string_view(block_).substr(3, kBlockData);
  auto crc = static_cast<std::uint16_t>((static_cast<unsigned char>(block_[131]) << 8) |
                                        static_cast<unsigned char>(block_[132]));
  block_.clear();

  // For example, block 1 must come with complement 0xFE, since 0x01 ^ 0xFE = 0xFF.
  if ((number ^ complement) != 0xFF) {
    Error("block number " + std::to_string(number) + " and its complement disagree", out);
    return;
  }
  if (XModemCrc16(data) != crc) {
    Error("block " + std::to_string(number) + ": CRC mismatch", out);
    return;
  }
  if (number == expected_) {
    // nakBlock counts accepted blocks from 1 rather than the wrapping block number. With
    // nakBlockTimes 2, the same resent block is NAKed twice and then accepted.
    if (config_.nakBlock == blocksReceived_ + 1 && faultNaksDone_ < config_.nakBlockTimes) {
      ++faultNaksDone_;
      notes_.push_back("block " + std::to_string(blocksReceived_ + 1) + " answered with NAK (fault)");
      out.push_back(Signal::Nak);
      return;
    }
    if (config_.restartAtBlockOnce == blocksReceived_ + 1 && !faultRestartDone_) {
      // As after a failed flash write: everything so far is dropped and the
      // transfer is asked for again from block 1.
      faultRestartDone_ = true;
      notes_.push_back("block " + std::to_string(blocksReceived_ + 1) + " answered with 'C': transfer restarted (fault)");
      image_.clear();
      blocksReceived_ = 0;
      expected_ = 1;
      errorsInRow_ = 0;
      out.push_back(Signal::RequestCrc);
      return;
    }
    // The size is checked before appending, so the image never exceeds maxImageBytes.
    if (image_.size() + kBlockData > config_.maxImageBytes) {
      notes_.push_back("image larger than " + std::to_string(config_.maxImageBytes) + " bytes");
      Finish(Signal::Cancel, out);
      return;
    }
    image_.append(data);
    ++blocksReceived_;
    // expected_ is an unsigned char and wraps from 255 to 0, just like the block number on the
    // line.
    ++expected_;
    errorsInRow_ = 0;
    out.push_back(Signal::Ack);
    return;
  }
  // A resent copy of the last accepted block, sent because its ACK was lost, is ACKed again but
  // not appended. The cast makes an expected_ of 0 match block 255.
  if (blocksReceived_ > 0 && number == static_cast<unsigned char>(expected_ - 1)) {
    notes_.push_back("duplicate block " + std::to_string(number) + " acknowledged again");
    out.push_back(Signal::Ack);
    return;
  }
  notes_.push_back("block " + std::to_string(number) + " out of sequence (expected " + std::to_string(expected_) +
                   "); cancelling");
  Finish(Signal::Cancel, out);
}

void XModemReceiver::Error(std::string note, std::vector<Signal>& out) {
  notes_.push_back(std::move(note));
  phase_ = Phase::AwaitHeader;
  block_.clear();
  // errorsInRow_ resets on each accepted block. With maxErrors 10, the 11th error in a row
  // cancels.
  if (++errorsInRow_ > config_.maxErrors) {
    notes_.push_back("too many errors in a row; cancelling");
    Finish(Signal::Cancel, out);
    return;
  }
  out.push_back(Signal::Nak);
}

void XModemReceiver::Finish(Signal signal, std::vector<Signal>& out) {
  phase_ = Phase::Done;
  block_.clear();
  out.push_back(signal);
}

std::vector<XModemReceiver::Signal> XModemReceiver::Tick(Micros now) {
  std::vector<Signal> out;
  switch (phase_) {
    case Phase::Requesting:
      if (now >= nextRequestAt_) {
        // The due time after maxRequests requests gives up instead of sending another 'C'.
        if (requestsSent_ >= config_.maxRequests) {
          notes_.push_back("no sender after " + std::to_string(requestsSent_) + " requests");
          Finish(Signal::GaveUp, out);
          break;
        }
        ++requestsSent_;
        nextRequestAt_ = now + config_.requestInterval;
        out.push_back(Signal::RequestCrc);
      }
      break;
    case Phase::AwaitHeader:
      // Resetting lastByteAt_ means a silent sender gets one NAK per blockTimeout rather than one
      // per Tick, until maxErrors cancels.
      if (now - lastByteAt_ >= config_.blockTimeout) {
        lastByteAt_ = now;
        Error("no block within the time-out", out);
      }
      break;
    case Phase::InBlock:
      if (now - lastByteAt_ >= config_.charTimeout) {
        lastByteAt_ = now;
        Error("block incomplete after " + std::to_string(block_.size()) + " bytes", out);
      }
      break;
    case Phase::Purging:
      if (now - lastByteAt_ >= config_.purgeQuiet) {
        lastByteAt_ = now;
        Error("purged stray bytes", out);
      }
      break;
    case Phase::Done:
      break;
  }
  return out;
}

// Each phase reports the same deadline that Tick checks for it.
std::optional<Micros> XModemReceiver::NextTimer() const {
  switch (phase_) {
    case Phase::Requesting:
      return nextRequestAt_;
    case Phase::AwaitHeader:
      return lastByteAt_ + config_.blockTimeout;
    case Phase::InBlock:
      return lastByteAt_ + config_.charTimeout;
    case Phase::Purging:
      return lastByteAt_ + config_.purgeQuiet;
    case Phase::Done:
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> XModemReceiver::TakeNotes() {
  std::vector<std::string> notes;
  notes.swap(notes_);
  return notes;
}

}  // namespace dtu::sim
