#pragma once
// Drives the module's state machine in-process with invented time: bytes in,
// chunks out, timers run on request.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Module.h"

namespace dtu::sim::test {

class ModuleDriver {
 public:
  explicit ModuleDriver(const SimOptions& options = {}) : module_(options), guard_(options.guardMs * kMillis) {
    module_.SetConnected(true, now_);
    module_.PowerOn(now_);
    Drain();
  }

  // Receives `bytes` now; returns every byte sent in answer, whatever its due time.
  std::string Send(std::string_view bytes) {
    chunks_.clear();
    module_.Receive(bytes, now_);
    return Drain();
  }

  // Lets `span` pass, running every timer that falls due; returns what was sent.
  std::string Advance(Micros span) {
    Micros target = now_ + span;
    chunks_.clear();
    std::string sent;
    for (auto next = module_.NextTimer(); next && *next <= target; next = module_.NextTimer()) {
      now_ = std::max(now_, *next);
      module_.Tick(now_);
      sent += Drain();
    }
    now_ = target;
    module_.Tick(now_);
    return sent + Drain();
  }

  // "+++" as the escape: the guard time of silence before and after it;
  // returns what was sent meanwhile.
  std::string Escape() {
    std::string sent = Advance(guard_);
    sent += Send("+++");
    return sent + Advance(guard_);
  }

  // Enters the configuration state through "+++" and "a".
  void EnterConfiguration() {
    Escape();
    Send("a");
  }

  // The chunks of the last Send or Advance, with their due times.
  const std::vector<Outgoing>& LastChunks() const { return chunks_; }
  std::vector<std::string> Notes() { return module_.TakeNotes(); }
  Module& Get() { return module_; }
  Micros Now() const { return now_; }

 private:
  std::string Drain() {
    std::string bytes;
    for (auto& chunk : module_.TakeOutgoing()) {
      bytes += chunk.bytes;
      chunks_.push_back(std::move(chunk));
    }
    return bytes;
  }

  Module module_;
  Micros guard_;
  Micros now_ = 0;
  std::vector<Outgoing> chunks_;
};

inline std::string Value(std::string_view name, std::string_view value) {
  return "\r\n+" + std::string(name) + ":" + std::string(value) + "\r\n\r\nOK\r\n\r\n";
}
// The value of a reply CR LF "+NAME:" value CR LF CR LF ..., or "?" when it has another form.
inline std::string ReplyValue(const std::string& reply, std::string_view name) {
  std::string head = "\r\n+" + std::string(name) + ":";
  std::size_t end = reply.find("\r\n\r\n");
  if (reply.rfind(head, 0) != 0 || end == std::string::npos || end < head.size()) return "?";
  return reply.substr(head.size(), end - head.size());
}
inline const std::string kOk = "\r\nOK\r\n\r\n";
inline std::string Err(int code) { return "\r\n+ERR:" + std::to_string(code) + "\r\n\r\n"; }

}  // namespace dtu::sim::test
