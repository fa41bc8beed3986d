#include "SimRunner.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace dtu::sim {
namespace {

constexpr Micros kIdleWait = 1 * kSeconds;
// Without a peer the master only reports the hang-up, so it is looked at
// again after this pause instead of being polled.
constexpr Micros kNoPeerWait = 50 * kMillis;

}  // namespace

SimRunner::SimRunner(const SimOptions& options, PtyPort& port, Transcript& transcript, int stopFd)
    : port_(port), transcript_(transcript), stopFd_(stopFd), module_(options), pacer_(options.baud) {}

void SimRunner::Run() {
  // The line-rate emulation waits for due times in microseconds: the
  // kernel's default slack of 50 us on each wake-up would slow every chunk.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // The module learns first whether a peer is there, so that a boot menu
  // printed at power-on is not printed a second time for that peer.
  CheckPeer(MonotonicNow());
  module_.PowerOn(MonotonicNow());
  while (true) {
    Micros now = MonotonicNow();
    CheckPeer(now);
    while (!arriving_.empty() && arriving_.front().at <= now) {
      // At its arrival on the line: the module measures the silence around "+++".
      module_.Receive(arriving_.front().bytes, arriving_.front().at);
      arriving_.pop_front();
    }
    module_.Tick(now);
    TakeModuleOutput();
    if (module_.CurrentMode() == Module::Mode::Unplugged) break;  // what was still to send is lost
    WriteDue(now);

    Micros wait = std::clamp<Micros>(NextDeadline(now) - now, 0, connected_ ? kIdleWait : kNoPeerWait);
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {port_.MasterFd(), POLLIN, 0}};
    if (!pending_.empty()) fds[1].events |= POLLOUT;
    nfds_t count = connected_ ? 2 : 1;
    timespec timeout{static_cast<time_t>(wait / kSeconds), static_cast<long>((wait % kSeconds) * 1000)};
    int ready = ppoll(fds, count, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[0].revents != 0) break;  // stop requested
    if (connected_ && (fds[1].revents & POLLIN)) ReadAvailable(MonotonicNow());
    if (connected_ && (fds[1].revents & POLLOUT)) FlushPending();
  }
  transcript_.Note("stopped", MonotonicNow());
}

void SimRunner::CheckPeer(Micros now) {
  bool present = port_.PeerPresent();
  if (present == connected_) return;
  connected_ = present;
  if (present) {
    port_.EnsureNoEcho();
  } else {
    pending_.clear();  // the rest of a chunk nobody reads is lost
  }
  module_.SetConnected(present, now);
}

void SimRunner::TakeModuleOutput() {
  Micros now = MonotonicNow();
  for (auto& note : module_.TakeNotes()) transcript_.Note(note, now);
  for (auto& chunk : module_.TakeOutgoing()) {
    Micros at = pacer_.Departure(chunk.due, chunk.bytes.size());
    leaving_.push_back({at, std::move(chunk.bytes)});
  }
}

void SimRunner::WriteDue(Micros now) {
  while (pending_.empty() && !leaving_.empty() && leaving_.front().at <= now) {
    std::string bytes = std::move(leaving_.front().bytes);
    leaving_.pop_front();
    if (!connected_) {
      transcript_.Note("no peer, lost: " + bytes, now);
      continue;
    }
    transcript_.Sent(bytes, now);
    pending_ = std::move(bytes);
    FlushPending();
  }
}

void SimRunner::FlushPending() {
  while (!pending_.empty()) {
    ssize_t n = write(port_.MasterFd(), pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the peer is not reading; wait
    pending_.clear();  // the peer went away
    return;
  }
}

void SimRunner::ReadAvailable(Micros now) {
  char buffer[65536];
  for (int round = 0; round < 16; ++round) {
    ssize_t n = read(port_.MasterFd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN, or EIO when the peer has gone
    std::string bytes(buffer, static_cast<size_t>(n));
    transcript_.Received(bytes, now);
    arriving_.push_back({pacer_.Arrival(now, bytes.size()), std::move(bytes)});
  }
}

Micros SimRunner::NextDeadline(Micros now) const {
  Micros next = now + kIdleWait;
  if (!arriving_.empty()) next = std::min(next, arriving_.front().at);
  if (!leaving_.empty() && pending_.empty()) next = std::min(next, leaving_.front().at);
  if (auto timer = module_.NextTimer()) next = std::min(next, *timer);
  return next;
}

}  // namespace dtu::sim
