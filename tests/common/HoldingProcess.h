#pragma once
// A second program that holds a device: `flock` (util-linux) with the
// device locked the way serial programs lock it, or `sleep` with the device
// open as its input and no lock. Ended and reaped when destroyed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace dtu::test {

class HoldingProcess {
 public:
  enum class TKind { Lock, OpenOnly };

  HoldingProcess(TKind kind, const std::string& device) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::vector<std::string> argv;
    if (kind == TKind::Lock) {
      // -o: the command does not inherit the lock's descriptor, so flock alone holds it.
      argv = {"flock", "-x", "-o", device, "sleep", "300"};
    } else {
      argv = {"sleep", "300"};
      posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
    }
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // A group of its own, so that flock's child ends with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~HoldingProcess() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  int Pid() const { return pid_; }

  // Waits (up to `ms`) until `held()` says the device is held.
  static bool WaitUntil(const std::function<bool()>& held, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!held()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace dtu::test
