#include "cli/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace dtu::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kSignalled = 1;
constexpr char kFinish = 0;
int pipeFds[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &kSignalled, 1);
  errno = saved;
}

}  // namespace

TStopSignals::TStopSignals(IMainThread& mainThread, std::function<void()> onSignal)
    : mainThread_(mainThread), onSignal_(std::move(onSignal)) {
  if (pipeFds[0] >= 0) throw std::logic_error("TStopSignals: only one at a time");
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("TStopSignals: pipe2 failed");
  thread_ = std::thread([this] { Wait(); });
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

TStopSignals::~TStopSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &kFinish, 1);
  thread_.join();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

void TStopSignals::Wait() {
  for (;;) {
    char byte = kFinish;
    const ssize_t n = ::read(pipeFds[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kFinish) return;
    mainThread_.Post(onSignal_);
  }
}

}  // namespace dtu::cli
