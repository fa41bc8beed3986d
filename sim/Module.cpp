/*
 * Simulates the module's serial side. Receive takes each chunk from the peer and routes it by
 * mode_: communication data is watched only for the "+++" entry sequence, then comes the "a"
 * handshake, AT lines for the CommandProcessor, or bytes for the BootLoader. Tick and NextTimer
 * drive every deadline: the guard time after "+++", the window for "a", restarts, the boot
 * loader's timers and the fault output. Replies go out through out_ with the configured latency
 * and the garbage and split faults. Deadlines are acted on only in Tick, so the caller must call
 * it at or after the time NextTimer returns.
 */
#include "Module.h"

#include <algorithm>

namespace dtu::sim {
namespace {

// A reply that never ends goes on with this much of its value this often.
constexpr std::size_t kEndlessChunk = 64;
constexpr Micros kEndlessInterval = 10 * kMillis;
constexpr std::size_t kNoiseChunk = 8;

// Converts the millisecond options to Micros. A negative splitFinalMs leaves finalReplyGap unset,
// so the final reply goes out in one write.
BootLoader::Config BootConfig(const SimOptions& options) {
  BootLoader::Config config;
  config.imagePath = options.imagePath;
  config.stuck = options.bootStuck;
  config.xmodem.requestInterval = options.crcRequestIntervalMs * kMillis;
  config.xmodem.nakBlock = options.nakBlock;
  config.xmodem.nakBlockTimes = options.nakBlockTimes;
  config.xmodem.nakEotTimes = options.nakEotTimes;
  config.xmodem.restartAtBlockOnce = options.restartAtBlock;
  if (options.splitFinalMs >= 0) config.finalReplyGap = options.splitFinalMs * kMillis;
  return config;
}

}  // namespace

Module::Module(const SimOptions& options)
    : options_(options), processor_(options), boot_(BootConfig(options), out_), random_(options.seed) {}

void Module::PowerOn(Micros now) {
  if (options_.bootAtStart) {
    StartBootLoader(now);
  } else {
    StartApplication(now);
  }
}

void Module::SetConnected(bool connected, Micros now) {
  // A repeated call with the same state does nothing. On a real change, the noise and endless
  // timers become due at once.
  if (connected == connected_) return;
  connected_ = connected;
  out_.Note(connected ? "port opened by a peer" : "port closed by the peer");
  noiseDue_ = now;
  endlessDue_ = now;
  if (connected && mode_ == Mode::BootLoader) boot_.Connected(now);
}

void Module::Receive(std::string_view bytes, Micros now) {
  // True when at least Guard() has passed since the previous chunk. With a 1 s guard, a chunk at
  // 3.2 s followed by one at 4.5 s gives true.
  chunkAfterSilence_ = now - lastReceivedAt_ >= Guard();
  lastReceivedAt_ = now;
  // While a reply is stuck, all input is dropped, including "+++".
  if (endlessReply_) return;  // stuck in its reply
  // Anything within the guard time after "+++" makes it data.
  if (escapePending_) EscapeBroken();
  if (mode_ == Mode::Configuration && bytes == "+++" && chunkAfterSilence_) {
    // "+++" in a burst of its own is the entry sequence, whatever unfinished
    // line came before it (the tool's time-out recovery relies on it).
    lineBeforeEscape_ = std::move(line_);
    // Holding the earlier partial line lets EscapeBroken put it back in front of "+++" if the
    // guard time is broken.
    line_ = "+++";
    EscapeHeard(now);
    return;
  }
  std::size_t at = 0;
  // Each mode handler returns how far it consumed. A mode change partway through a chunk, such as
  // AT+ENTM or a boot loader exit, hands the rest of the chunk to the new mode.
  while (at < bytes.size()) {
    switch (mode_) {
      case Mode::Communication:
        at = ReceiveData(bytes, at, now);
        break;
      case Mode::AwaitA:
        // A byte other than 'a' is not consumed: the mode goes back and the loop reads the same
        // byte again in that mode.
        if (bytes[at] == 'a') {
          ++at;
          mode_ = Mode::Configuration;
          line_.clear();
          out_.Send(now + options_.latencyMs * kMillis, options_.answerAPlusOk ? "a+ok\r\n" : "+ok\r\n");
          out_.Note("configuration state");
        } else {
          mode_ = entryBack_;  // not the entry sequence: the bytes count as before
        }
        break;
      case Mode::Configuration:
        at = ReceiveLines(bytes, at, now);
        break;
      case Mode::Restarting:
      case Mode::Unplugged:
        return;  // a module that restarts hears nothing
      case Mode::BootLoader:
        at = ReceiveBoot(bytes, at, now);
        break;
    }
  }
  // A chunk that leaves exactly "+++" pending (no terminator) is the entry
  // sequence, when it began after silence.
  if (mode_ == Mode::Communication && plusRun_ == 3 && plusRunAfterSilence_) {
    EscapeHeard(now);
  } else if (mode_ == Mode::Configuration && line_ == "+++" && lineAfterSilence_) {
    lineBeforeEscape_.clear();
    EscapeHeard(now);
  }
}

void Module::EscapeHeard(Micros now) {
  escapePending_ = true;
  // The escape counts only if no chunk arrives before escapeDue_; otherwise the next Receive
  // breaks it.
  escapeDue_ = now + Guard();
  if (Guard() == 0) EscapeConfirmed(now);
}

void Module::EscapeConfirmed(Micros now) {
  escapePending_ = false;
  lineBeforeEscape_.clear();
  line_.clear();
  skippingLongLine_ = false;
  plusRun_ = 0;
  // The current mode (communication or configuration) becomes the mode to return to if no 'a'
  // follows.
  AnswerEntry(mode_, now);
}

void Module::EscapeBroken() {
  escapePending_ = false;
  out_.Note("\"+++\" without the guard time of silence after it: data");
  // For example, "AT+V", then "+++", then "ER?\r\n" gives the line "AT+V+++ER?", which is handled
  // as ordinary text.
  if (mode_ == Mode::Configuration) line_ = std::move(lineBeforeEscape_) + line_;
  lineBeforeEscape_.clear();
}

// Data of the communication state goes nowhere; only a trailing "+++" counts.
std::size_t Module::ReceiveData(std::string_view bytes, std::size_t from, Micros now) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    // Records whether the run began at the first byte of a chunk that followed silence. "x+++"
    // gives false, and so it is not an escape.
    if (bytes[i] == '+' && plusRun_ == 0) plusRunAfterSilence_ = i == 0 && chunkAfterSilence_;
    plusRun_ = bytes[i] == '+' ? plusRun_ + 1 : 0;
  }
  if (plusRun_ > 3) plusRun_ = 0;  // "++++" is data
  // Every data chunk pushes the deadline forward; Tick drops a partial run once it passes.
  plusDeadline_ = now + kEntryWindow;
  return bytes.size();
}

std::size_t Module::ReceiveLines(std::string_view bytes, std::size_t from, Micros now) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    char byte = bytes[i];
    if (skippingLongLine_) {
      // Skipping ends only at CR LF, and lastWasCr_ carries a CR across chunk boundaries.
      if (lastWasCr_ && byte == '\n') skippingLongLine_ = false;
      lastWasCr_ = byte == '\r';
      continue;
    }
    // Marks whether this line began at the first byte of a chunk that followed silence; the
    // trailing "+++" check needs this.
    if (line_.empty()) lineAfterSilence_ = i == 0 && chunkAfterSilence_;
    line_ += byte;
    if (line_.size() >= 2 && line_.compare(line_.size() - 2, 2, "\r\n") == 0) {
      std::string line = line_.substr(0, line_.size() - 2);
      line_.clear();
      HandleLine(line, now);
      // When a line leaves the configuration state, the rest of the chunk is returned to Receive
      // for the new mode.
      if (mode_ != Mode::Configuration) return i + 1;
    } else if (line_.size() >= kMaxLineLength + 2) {
      // Too long for the module's buffer: refuse it now and drop the rest of it.
      out_.Note("line longer than " + std::to_string(kMaxLineLength) + " bytes dropped");
      // The terminator test comes first, so 1024 bytes plus CR LF (1026 in all) are accepted,
      // while 1026 bytes that do not end in CR LF are refused. A CR at the cut-off lets a
      // following LF end the skip.
      SendReply(ErrorReply(static_cast<int>(ErrorCode::LineTooLong)), now);
      skippingLongLine_ = true;
      lastWasCr_ = byte == '\r';
      line_.clear();
    }
  }
  return bytes.size();
}

std::size_t Module::ReceiveBoot(std::string_view bytes, std::size_t from, Micros now) {
  // The boot loader reads byte by byte, so that what follows its exit goes
  // to the application.
  for (std::size_t i = from; i < bytes.size(); ++i) {
    BootLoader::Exit exit = boot_.Receive(bytes.substr(i, 1), now);
    // Once an image has been received, leaving the boot loader either way makes version queries
    // answer flashedVersion.
    if (exit != BootLoader::Exit::None && boot_.ImagesReceived() > 0 && !options_.flashedVersion.empty())
      processor_.SetVersion(options_.flashedVersion);
    if (exit == BootLoader::Exit::RunApplication) {
      // The application starts when the boot loader's last queued output is due, so its startup
      // message follows that output.
      StartApplication(out_.LastDue());
      return i + 1;
    }
    if (exit == BootLoader::Exit::Restart) {
      Restart(false, now);
      return i + 1;
    }
  }
  return bytes.size();
}

void Module::HandleLine(std::string_view line, Micros now) {
  if (line.empty()) return;  // a bare CR LF is ignored
  // Echo is read before processing, so a line that changes E is echoed under the old setting.
  bool echo = processor_.EchoOn();
  LineOutcome outcome = processor_.Process(line);
  if (!outcome.note.empty()) out_.Note(outcome.note);
  // An unplugged module sends no echo or reply and ignores all later input; it has no timer of its
  // own.
  if (outcome.then == LineOutcome::Then::Unplug) {
    mode_ = Mode::Unplugged;
    return;
  }
  if (outcome.silent) return;
  if (echo) out_.Send(now, std::string(line) + "\r\n");
  SendReply(outcome.reply, now);
  if (outcome.endless) {
    endlessReply_ = true;
    // The filler starts one interval after the later of the reply's latency and the last queued
    // output. At 1 s with a 20 ms latency and nothing later queued, the first chunk is due at 1.03
    // s.
    endlessDue_ = std::max(now + options_.latencyMs * kMillis, out_.LastDue()) + kEndlessInterval;
    return;
  }
  switch (outcome.then) {
    case LineOutcome::Then::Stay:
      break;
    case LineOutcome::Then::EnterCommunication:
      mode_ = Mode::Communication;
      // Clearing plusRun_ keeps leftover '+' bytes from counting toward an escape in the new
      // state.
      plusRun_ = 0;
      out_.Note("communication state");
      break;
    case LineOutcome::Then::Restart:
      Restart(options_.bootOnRestart, now);
      break;
    case LineOutcome::Then::Unplug:
      break;  // handled above
  }
}

void Module::AnswerEntry(Mode back, Micros now) {
  Micros due = now + options_.latencyMs * kMillis;
  out_.Send(due, "a");
  mode_ = Mode::AwaitA;
  entryBack_ = back;
  // The window runs from the time the "a" actually leaves. With a latency of 20 ms at now, it
  // closes kEntryWindow after now + 20 ms, unless queued output ends later.
  entryDeadline_ = std::max(due, out_.LastDue()) + kEntryWindow;
}

// Never a '+', so they cannot form a reply or error marker.
std::string Module::RandomBytes(std::size_t count) {
  // Draws are repeated until count bytes other than '+' have been collected.
  std::uniform_int_distribution<int> byteValue(0, 255);
  std::string bytes;
  while (bytes.size() < count) {
    char c = static_cast<char>(byteValue(random_));
    if (c != '+') bytes += c;
  }
  return bytes;
}

void Module::SendReply(const std::string& reply, Micros now) {
  Micros due = now + options_.latencyMs * kMillis;
  // Garbage bytes are queued at the same due time, ahead of the reply.
  if (options_.garbageBytes > 0) out_.Send(due, RandomBytes(static_cast<std::size_t>(options_.garbageBytes)));
  if (options_.splitGapMs >= 0 && reply.size() >= 2) {
    // A 12-byte "\r\n+ERR:4\r\n\r\n" splits into "\r\n+ERR" and ":4\r\n\r\n". Requiring at least 2
    // bytes keeps both halves non-empty.
    std::size_t half = reply.size() / 2;
    out_.Send(due, reply.substr(0, half));
    out_.Send(due + options_.splitGapMs * kMillis, reply.substr(half));
  } else {
    out_.Send(due, reply);
  }
}

void Module::Restart(bool intoBoot, Micros now) {
  mode_ = Mode::Restarting;
  restartIntoBoot_ = intoBoot;
  // The restart waits for all queued output to be due. Until then, Receive ignores incoming bytes.
  restartAt_ = std::max(now, out_.LastDue()) + options_.restartMs * kMillis;
  out_.Note("restarting");
}

void Module::StartApplication(Micros now) {
  mode_ = Mode::Communication;
  // Parser state left over from configuration is cleared. The startup message comes from the STMSG
  // parameter and is sent only if it is non-empty.
  plusRun_ = 0;
  line_.clear();
  skippingLongLine_ = false;
  out_.Note("communication state");
  const std::string& message = processor_.StartupMessage();
  if (!message.empty()) out_.Send(now, message + "\r\n");
}

void Module::StartBootLoader(Micros now) {
  mode_ = Mode::BootLoader;
  boot_.Enter(now);
}

// Only while a peer listens: nobody would hear it otherwise, and the
// transcript would fill with lost chunks.
void Module::SendFaultOutput(Micros now) {
  if (!connected_) return;
  // Noise repeats every noiseIntervalMs, but only while connected.
  if (options_.noiseIntervalMs > 0 && now >= noiseDue_) {
    out_.Send(now, RandomBytes(kNoiseChunk));
    noiseDue_ = now + options_.noiseIntervalMs * kMillis;
  }
  if (endlessReply_ && now >= endlessDue_) {
    out_.Send(now, std::string(kEndlessChunk, 'x'));
    endlessDue_ = now + kEndlessInterval;
  }
}

void Module::Tick(Micros now) {
  SendFaultOutput(now);
  // A confirmed escape is handled before the mode switch below, so the new AwaitA deadline is
  // already in place.
  if (escapePending_ && now >= escapeDue_) EscapeConfirmed(now);
  switch (mode_) {
    case Mode::Communication:
      // A lone "+" or "++" with no third '+' inside the window is treated as data.
      if (plusRun_ > 0 && now >= plusDeadline_) plusRun_ = 0;  // a lone "+" or "++" was data
      break;
    case Mode::AwaitA:
      if (now >= entryDeadline_) {
        // Without an 'a' in the window, the module returns to the state it was in before "+++".
        mode_ = entryBack_;
        out_.Note("no \"a\" after \"+++\"");
      }
      break;
    case Mode::Configuration:
    case Mode::Unplugged:
      break;
    case Mode::Restarting:
      // The restart ends in the boot loader or the application, as chosen when Restart was called.
      if (now >= restartAt_) {
        if (restartIntoBoot_) {
          StartBootLoader(now);
        } else {
          StartApplication(now);
        }
      }
      break;
    case Mode::BootLoader:
      boot_.Tick(now);
      break;
  }
}

std::optional<Micros> Module::NextTimer() const {
  std::optional<Micros> next;
  switch (mode_) {
    case Mode::Communication:
      if (plusRun_ > 0) next = plusDeadline_;
      break;
    case Mode::AwaitA:
      next = entryDeadline_;
      break;
    case Mode::Configuration:
    case Mode::Unplugged:
      break;
    case Mode::Restarting:
      next = restartAt_;
      break;
    case Mode::BootLoader:
      next = boot_.NextTimer();
      break;
  }
  // The result is the earliest of the mode's deadline and the deadlines that do not depend on the
  // mode.
  const auto earliest = [&next](Micros at) { next = next ? std::min(*next, at) : at; };
  if (escapePending_) earliest(escapeDue_);
  // Connected gating matches SendFaultOutput, so no timer is reported that would send nothing.
  if (connected_ && options_.noiseIntervalMs > 0) earliest(noiseDue_);
  if (connected_ && endlessReply_) earliest(endlessDue_);
  return next;
}

}  // namespace dtu::sim
