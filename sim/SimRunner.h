#pragma once
// The event loop of dtusim: moves bytes between the pseudo-terminal and the
// module, keeps the line-rate emulation's clock, and watches for the peer
// coming and going and for the stop request.
#include <deque>
#include <string>

#include "LinePacer.h"
#include "Module.h"
#include "PtyPort.h"
#include "SimOptions.h"
#include "Transcript.h"

namespace dtu::sim {

class SimRunner {
 public:
  // `stopFd` becomes readable when the program is to end.
  SimRunner(const SimOptions& options, PtyPort& port, Transcript& transcript, int stopFd);
  void Run();

 private:
  struct Timed {
    Micros at;
    std::string bytes;
  };

  void CheckPeer(Micros now);
  void TakeModuleOutput();
  void WriteDue(Micros now);
  void ReadAvailable(Micros now);
  void FlushPending();
  Micros NextDeadline(Micros now) const;

  PtyPort& port_;
  Transcript& transcript_;
  int stopFd_;
  Module module_;
  LinePacer pacer_;
  bool connected_ = false;
  std::deque<Timed> arriving_;  // received, still on the emulated line
  std::deque<Timed> leaving_;   // to be written when their time comes
  std::string pending_;         // rest of a chunk the terminal did not take at once
};

}  // namespace dtu::sim
