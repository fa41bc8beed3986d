#pragma once
// What the module has to say: byte chunks, each to leave at a given time and
// in one write, and notes for the transcript.
#include <string>
#include <vector>

#include "SimClock.h"

namespace dtu::sim {

struct Outgoing {
  Micros due;
  std::string bytes;
};

class ModuleOutput {
 public:
  // Chunks leave in the order sent: a due time earlier than the previous
  // chunk's is moved up to it.
  void Send(Micros due, std::string bytes);
  void Note(std::string text) { notes_.push_back(std::move(text)); }
  Micros LastDue() const { return lastDue_; }

  std::vector<Outgoing> TakeOutgoing();
  std::vector<std::string> TakeNotes();

 private:
  std::vector<Outgoing> outgoing_;
  std::vector<std::string> notes_;
  Micros lastDue_ = 0;
};

}  // namespace dtu::sim
