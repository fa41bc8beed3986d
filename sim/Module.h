#pragma once
// The virtual module as a state machine: communication state, the entry
// sequence "+++" / "a", the configuration state with its AT lines, restarts,
// and the boot loader. It is given received bytes and the time; it answers
// with chunks to send at given times. No I/O happens here.
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BootLoader.h"
#include "CommandProcessor.h"
#include "ModuleOutput.h"
#include "SimOptions.h"

namespace dtu::sim {

class Module {
 public:
  // Unplugged: gone for good, as a module pulled off the line (a fault on demand).
  enum class Mode { Communication, AwaitA, Configuration, Restarting, BootLoader, Unplugged };

  // How long the module waits for the "a" after answering "+++", and for the
  // rest of a "+++" that came in pieces.
  static constexpr Micros kEntryWindow = 5 * kSeconds;

  explicit Module(const SimOptions& options);

  void PowerOn(Micros now);
  void SetConnected(bool connected, Micros now);
  void Receive(std::string_view bytes, Micros now);
  void Tick(Micros now);
  std::optional<Micros> NextTimer() const;

  std::vector<Outgoing> TakeOutgoing() { return out_.TakeOutgoing(); }
  std::vector<std::string> TakeNotes() { return out_.TakeNotes(); }

  Mode CurrentMode() const { return mode_; }
  const ParameterStore& Params() const { return processor_.Params(); }

 private:
  std::size_t ReceiveData(std::string_view bytes, std::size_t from, Micros now);
  std::size_t ReceiveLines(std::string_view bytes, std::size_t from, Micros now);
  std::size_t ReceiveBoot(std::string_view bytes, std::size_t from, Micros now);
  void HandleLine(std::string_view line, Micros now);
  void AnswerEntry(Mode back, Micros now);
  // A "+++" that had the guard time of silence before it: the escape once
  // the guard time after it is silent too.
  void EscapeHeard(Micros now);
  void EscapeConfirmed(Micros now);
  void EscapeBroken();
  Micros Guard() const { return options_.guardMs * kMillis; }
  void SendReply(const std::string& reply, Micros now);
  void Restart(bool intoBoot, Micros now);
  void StartApplication(Micros now);
  void StartBootLoader(Micros now);
  void SendFaultOutput(Micros now);
  std::string RandomBytes(std::size_t count);

  SimOptions options_;
  ModuleOutput out_;
  CommandProcessor processor_;
  BootLoader boot_;
  std::mt19937 random_;

  Mode mode_ = Mode::Communication;
  bool connected_ = false;

  // When the last byte arrived, and whether the chunk being received came
  // after the guard time of silence (at power-on the line has been silent).
  Micros lastReceivedAt_ = -kEntryWindow - 3600 * kSeconds;
  bool chunkAfterSilence_ = false;

  // Communication state: a run of '+' at the end of the data received so far,
  // and whether it began after silence.
  int plusRun_ = 0;
  bool plusRunAfterSilence_ = false;
  Micros plusDeadline_ = 0;

  // A "+++" waiting for the guard time after it, until when; in the
  // configuration state, the unfinished line it came after.
  bool escapePending_ = false;
  Micros escapeDue_ = 0;
  std::string lineBeforeEscape_;

  // Awaiting the "a": where to go back to, and until when.
  Mode entryBack_ = Mode::Communication;
  Micros entryDeadline_ = 0;

  // Configuration state: the line being received.
  std::string line_;
  bool lineAfterSilence_ = false;  // the line began after silence
  bool skippingLongLine_ = false;
  bool lastWasCr_ = false;

  Micros restartAt_ = 0;
  bool restartIntoBoot_ = false;

  // Faults that send on their own: line noise, and a reply that never ends
  // (which also leaves the module deaf to everything after it).
  Micros noiseDue_ = 0;
  bool endlessReply_ = false;
  Micros endlessDue_ = 0;
};

}  // namespace dtu::sim
