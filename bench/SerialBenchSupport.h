#pragma once
// Shared pieces of the serial benchmarks: a main thread that blocks until a
// task arrives, a pty, and per-thread CPU time.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "support/MainThread.h"

namespace dtu::bench {

using Clock = std::chrono::steady_clock;

class BlockingMainThread : public IMainThread {
 public:
  void Post(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
  }
  // Runs tasks as they come until `done` holds or `timeout` passes.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
      throw std::runtime_error("no pty");
    }
    slave = name;
  }
  ~Pty() { ::close(master); }
  void WriteAll(const char* p, std::size_t n) const {
    while (n > 0) {
      const ssize_t w = ::write(master, p, n);
      if (w <= 0) throw std::runtime_error("pty write failed");
      p += w;
      n -= static_cast<std::size_t>(w);
    }
  }
};

// CPU time in ns of this process's thread named `name` (schedstat); -1 when
// there is no such thread.
inline std::int64_t ThreadCpuNs(const std::string& name) {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  std::int64_t ns = -1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    std::ifstream comm(base + "/comm");
    std::string n;
    std::getline(comm, n);
    if (n != name) continue;
    std::ifstream stat(base + "/schedstat");
    stat >> ns;
  }
  closedir(dir);
  return ns;
}

}  // namespace dtu::bench
