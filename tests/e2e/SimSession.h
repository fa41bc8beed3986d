#pragma once
// An end-to-end session: the real dtusim program, started with options, and
// its terminal opened in raw mode like the tool opens a serial port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SimPeer.h"

namespace dtu::sim::test {

inline const std::string kSimProgram = std::string(DTUCONF_BIN_DIR) + "/dtusim";
// Generous: the suite runs under sanitizers on a loaded two-core machine.
inline constexpr int kWaitMs = 20000;

class SimSession {
 public:
  explicit SimSession(const std::vector<std::string>& args) {
    started_ = sim_.Start(kSimProgram, args, kWaitMs);
    if (started_) fd_ = simpeer::OpenRawTerminal(sim_.Path());
  }
  ~SimSession() {
    if (fd_ >= 0) close(fd_);
  }
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  bool Ok() const { return started_ && fd_ >= 0; }
  int Fd() const { return fd_; }
  simpeer::SimProcess& Process() { return sim_; }

  void Write(std::string_view bytes) { ASSERT_TRUE(simpeer::WriteAll(fd_, bytes)); }
  // Writes `bytes` and reads until the answer contains `until`.
  std::string Ask(std::string_view bytes, std::string_view until) {
    Write(bytes);
    return simpeer::ReadUntilContains(fd_, until, kWaitMs);
  }
  // Writes an AT line and reads up to the end of its reply or error.
  std::string AskLine(const std::string& line) {
    Write(line);
    return simpeer::ReadUntil(
        fd_,
        [](const std::string& r) {
          return r.ends_with("\r\nOK\r\n\r\n") || (r.find("+ERR:") != std::string::npos && r.ends_with("\r\n\r\n"));
        },
        kWaitMs);
  }
  void EnterConfiguration() {
    ASSERT_EQ(simpeer::Escape(fd_, kWaitMs), "a");
    ASSERT_EQ(Ask("a", "\r\n"), "+ok\r\n");
  }

  void Reopen() {
    close(fd_);
    fd_ = simpeer::OpenRawTerminal(sim_.Path());
  }
  void CloseTerminal() {
    close(fd_);
    fd_ = -1;
  }

 private:
  simpeer::SimProcess sim_;
  bool started_ = false;
  int fd_ = -1;
};

}  // namespace dtu::sim::test
