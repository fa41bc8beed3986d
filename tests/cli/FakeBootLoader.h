#pragma once
// A boot loader played on a pseudo-terminal of the test's own: it answers
// the tool's handshake and takes XModem blocks one at a time, and it reads
// every byte the tool sends while the tool holds the line.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "SimPeer.h"

namespace dtu::cli::test {

class FakeBootLoader {
 public:
  static constexpr int kWaitMs = 20000;
  static inline const std::string kCancel = "\x18\x18";

  FakeBootLoader() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 &&
        ::ptsname_r(master_, name, sizeof name) == 0)
      path_ = name;
  }
  ~FakeBootLoader() { Hangup(); }
  FakeBootLoader(const FakeBootLoader&) = delete;
  FakeBootLoader& operator=(const FakeBootLoader&) = delete;

  // The terminal the tool opens.
  const std::string& Path() const { return path_; }

  // Once the tool holds the line: the menu, the question, the confirmation
  // and the first 'C'. False when the tool did not answer in time.
  bool Handshake() {
    Write("\r\n'F': update firmware\r\n'G': run application\r\n'R': restart module\r\n>");
    if (!Contains(simpeer::ReadUntilContains(master_, "F", kWaitMs), "F")) return false;
    Write("F\r\nSure to update, 'Y' or 'N'\r\n>");
    if (!Contains(simpeer::ReadUntilContains(master_, "Y", kWaitMs), "Y")) return false;
    Write("Y\r\n");
    // As a boot loader erasing its flash: the 'C' comes as a block of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Write("C");
    return true;
  }
  // Through the handshake and `blocks` acknowledged blocks; the next block
  // is read and left unanswered.
  bool ToBlock(int blocks) {
    if (!Handshake()) return false;
    for (int i = 0; i < blocks; ++i) {
      if (Block().size() != 133) return false;
      Ack();
    }
    return Block().size() == 133;
  }
  std::string Block() {
    return simpeer::ReadUntil(master_, [](const std::string& got) { return got.size() >= 133; }, kWaitMs);
  }
  void Ack() { Write("\x06"); }
  // What comes up to CAN CAN, or until the time is up.
  std::string UntilCancel() { return simpeer::ReadUntilContains(master_, kCancel, kWaitMs); }
  // The cable pulled.
  void Hangup() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  static bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }
  void Write(std::string_view bytes) { simpeer::WriteAll(master_, bytes); }

  int master_ = -1;
  std::string path_;
};

}  // namespace dtu::cli::test
