// Hot-plug: what watching the serial devices costs while nothing happens,
// and how soon a device that appears is in the window's port list.
//
// The list is the application core's port box, watching a fixture of sysfs
// and /dev in a temporary folder: a tty in sysfs whose /dev node is made as
// a link to a real pseudo-terminal, as the kernel makes a node on plugging.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SerialBenchSupport.h"
#include "app/AppCore.h"
#include "serial/PortWatcher.h"
#include "support/EventLoop.h"

using namespace dtu;
using namespace dtu::bench;
namespace fs = std::filesystem;

namespace {

double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Voluntary and involuntary context switches of the watcher's thread: each
// time it was woken.
long WatcherSwitches() {
  long switches = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "dtu-portwatch") continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        switches += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return switches;
}

struct Fixture {
  fs::path root;
  TDeviceRoots roots;
  Fixture() {
    char templ[] = "/tmp/dtuconf-bench-XXXXXX";
    root = mkdtemp(templ);
    for (int i = 0; i < 4; ++i) {
      const std::string name = "ttyUSB" + std::to_string(i);
      fs::create_directories(root / "sys/devices" / name / "tty" / name);
      fs::create_directory_symlink("../..", root / "sys/devices" / name / "tty" / name / "device");
      fs::create_directories(root / "sys/class/tty");
      fs::create_directory_symlink(fs::path("../../devices") / name / "tty" / name, root / "sys/class/tty" / name);
    }
    fs::create_directories(root / "dev");
    roots.SysClassTty = (root / "sys/class/tty").string();
    roots.Dev = (root / "dev").string();
    roots.ById = (root / "dev/serial/by-id").string();
    roots.UdevData = (root / "run/udev/data").string();
  }
  ~Fixture() { fs::remove_all(root); }
};

}  // namespace

int main() {
  // Idle: the system's devices and a rig folder watched for a while.
  {
    constexpr int kIdleSeconds = 10;
    TEventLoop loop;
    TPortWatcher system(loop, {});
    const bool systemOk = system.Start();
    Fixture fixture;
    TPortWatcher folder(loop, {fixture.roots.Dev, {}});
    folder.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the first scan
    const double cpuBefore = ProcessCpuMs();
    const long switchesBefore = WatcherSwitches();
    auto stop = loop.CreateTimer();
    stop->SetSingleShot(true);
    stop->SetInterval(kIdleSeconds * 1000);
    stop->OnTimeout = [&] { loop.Quit(); };
    stop->Start();
    loop.Run();
    std::printf("idle watching (%s, and a folder) for %d s: %.2f ms CPU in the process, %ld wake-ups of the "
                "watcher threads\n",
                systemOk ? "/dev and /dev/serial/by-id" : "the system could not be watched", kIdleSeconds,
                ProcessCpuMs() - cpuBefore, WatcherSwitches() - switchesBefore);
  }

  // Delay from the node appearing to the port box showing it.
  {
    constexpr int kRounds = 40;
    Fixture fixture;
    Pty pty;
    TEventLoop loop;
    TAppCore core(loop, loop);
    core.ConfigSetup.ListPorts = [] { return std::vector<TPortInfo>{}; };
    core.DeviceRoots() = fixture.roots;
    if (!core.WatchPorts()) {
      std::printf("cannot watch: %s\n", core.PortWatcher()->Error().c_str());
      return 1;
    }
    std::vector<double> appear, gone;
    auto poll = loop.CreateTimer();
    // The box is looked at after each change the watcher delivers.
    std::function<bool()> listed;
    const auto refresh = core.PortWatcher()->OnChange;
    core.PortWatcher()->OnChange = [&](const std::vector<TPortEvent>& changes) {
      refresh(changes);
      if (listed && listed()) loop.Quit();
    };
    for (int round = 0; round < kRounds; ++round) {
      const std::string name = "ttyUSB" + std::to_string(round % 4);
      const fs::path node = fixture.root / "dev" / name;
      for (auto* samples : {&appear, &gone}) {
        const bool plugging = samples == &appear;
        const auto begin = Clock::now();
        if (plugging) fs::create_symlink(pty.slave, node);
        else fs::remove(node);
        TComboBox& box = core.Form().cbbOpenCom;
        listed = [&box, &name, plugging] {
          const auto& items = box.Items();
          return (std::find(items.begin(), items.end(), name) != items.end()) == plugging;
        };
        poll->SetSingleShot(true);
        poll->SetInterval(5000);
        poll->OnTimeout = [&] { loop.Quit(); };
        poll->Start();
        loop.Run();
        poll->Stop();
        if (!listed()) {
          std::printf("the list did not follow within 5 s\n");
          return 1;
        }
        samples->push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
      }
    }
    for (auto* samples : {&appear, &gone}) {
      std::sort(samples->begin(), samples->end());
      std::printf("%-34s p50 %6.1f ms  p90 %6.1f ms  max %6.1f ms (%d rounds)\n",
                  samples == &appear ? "node made -> port box shows it:" : "node removed -> port box drops it:",
                  (*samples)[samples->size() / 2], (*samples)[samples->size() * 9 / 10], samples->back(), kRounds);
    }
  }
  return 0;
}
