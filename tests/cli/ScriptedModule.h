#pragma once
// A module played on a pseudo-terminal of the test's own, for what dtusim
// does not do on cue. It answers the configuration-state entry and any AT
// line generically (a query with "+NAME:" and a value, anything else with
// OK), and lets the test change what it says for one line.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "SimPeer.h"

namespace dtu::cli::test {

class ScriptedModule {
 public:
  // What to answer to `text` (a whole line with its CR LF, or "+++" or
  // "a"), the count of its earlier arrivals given. Empty: the generic answer.
  // Where the answer holds kPause the module stops talking for kPauseMs
  // (a module busy in the middle of an answer).
  using TAnswer = std::function<std::optional<std::string>(const std::string& text, int seen)>;
  static inline const std::string kPause = std::string("\0pause\0", 7);
  static constexpr int kPauseMs = 150;

  explicit ScriptedModule(TAnswer answer) : answer_(std::move(answer)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 &&
        ::ptsname_r(master_, name, sizeof name) == 0)
      path_ = name;
    // Held open, so that the master does not see a hang-up between the tool's opens.
    if (!path_.empty()) keep_ = simpeer::OpenRawTerminal(path_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedModule() {
    stop_ = true;
    thread_.join();
    if (keep_ >= 0) ::close(keep_);
    if (master_ >= 0) ::close(master_);
  }
  ScriptedModule(const ScriptedModule&) = delete;
  ScriptedModule& operator=(const ScriptedModule&) = delete;

  const std::string& Path() const { return path_; }
  bool Ok() const { return master_ >= 0 && keep_ >= 0; }

  // Every text taken, in order.
  std::vector<std::string> Received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }

  // The generic answer: a query gets "+NAME:1", anything else OK.
  static std::string Generic(const std::string& text) {
    if (text == "+++") return "a";
    if (text == "a") return "+ok\r\n";
    const std::size_t end = text.find_first_of("?=\r");
    if (end != std::string::npos && text[end] == '?' && text.size() > 3)
      return "\r\n+" + text.substr(3, end - 3) + ":1\r\n\r\nOK\r\n\r\n";
    return "\r\nOK\r\n\r\n";
  }

 private:
  void Serve() {
    std::string buffer;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) continue;
      buffer.append(chunk, static_cast<std::size_t>(n));
      for (std::string text; Take(buffer, text);) Answer(text);
    }
  }

  // The next whole text at the front of `buffer`.
  static bool Take(std::string& buffer, std::string& text) {
    if (buffer.starts_with("+++")) {
      text = "+++";
    } else if (buffer == "a") {
      text = "a";
    } else if (const std::size_t end = buffer.find("\r\n"); end != std::string::npos) {
      text = buffer.substr(0, end + 2);
    } else {
      return false;
    }
    buffer.erase(0, text.size());
    return true;
  }

  void Answer(const std::string& text) {
    int seen = 0;
    {
      std::lock_guard lock(mutex_);
      for (const std::string& r : received_) seen += r == text;
      received_.push_back(text);
    }
    const std::optional<std::string> special = answer_(text, seen);
    const std::string answer = special ? *special : Generic(text);
    std::string_view rest = answer;
    for (std::size_t pause; (pause = rest.find(kPause)) != std::string_view::npos;) {
      simpeer::WriteAll(master_, rest.substr(0, pause));
      std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
      rest.remove_prefix(pause + kPause.size());
    }
    simpeer::WriteAll(master_, rest);
  }

  TAnswer answer_;
  int master_ = -1;
  int keep_ = -1;
  std::string path_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: runs on everything above
};

}  // namespace dtu::cli::test
