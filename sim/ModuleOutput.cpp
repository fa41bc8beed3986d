/*
 * Queues outgoing chunks with due times that never decrease and collects transcript notes; each
 * take method hands over everything queued and leaves its list empty.
 */
#include "ModuleOutput.h"

#include <algorithm>

namespace dtu::sim {

void ModuleOutput::Send(Micros due, std::string bytes) {
  if (bytes.empty()) return;
  lastDue_ = std::max(lastDue_, due);
  outgoing_.push_back({lastDue_, std::move(bytes)});
}

std::vector<Outgoing> ModuleOutput::TakeOutgoing() {
  std::vector<Outgoing> out;
  out.swap(outgoing_);
  return out;
}

std::vector<std::string> ModuleOutput::TakeNotes() {
  std::vector<std::string> out;
  out.swap(notes_);
  return out;
}

}  // namespace dtu::sim
