#pragma once
// Runs dtuctl.exe under Wine as a process, its output captured in files, and
// gives a dtusim terminal a COM port name in the Wine prefix, so that the
// Windows program talks to the Linux virtual module.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "SimPeer.h"
#include "common/TempDir.h"

namespace dtu::windows::test {

inline const std::string kExe = DTUCONF_WINDOWS_CTL;
inline const std::string kPrefix = DTUCONF_WINE_PREFIX;
inline const std::string kWine = DTUCONF_WINE_LOADER;
// Generous: Wine starts slowly, and the machine may be loaded.
inline constexpr int kRunMs = 120000;
inline constexpr int kWaitMs = 30000;

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The prefix's settings for every Wine process the tests start, and one
// Wine server for them with its output kept off the tests' files (a server
// started by the first dtuctl.exe would hold that run's stdout and stderr).
inline void PrepareWine() {
  static std::once_flag once;
  std::call_once(once, [] {
    setenv("WINEPREFIX", kPrefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::string server = kWine.substr(0, kWine.rfind('/') + 1) + "wineserver";
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    // It puts itself in the background at once; a second one finds the
    // first and leaves. It ends by itself a minute after its last client.
    const pid_t pid = simpeer::Spawn({server, "-p60"}, null, null, null);
    close(null);
    if (pid > 0) simpeer::WaitExit(pid, kWaitMs);
  });
}

// True when the prefix and the program are there (scripts/test makes both).
inline bool WineReady(std::string& why) {
  struct stat st {};
  if (stat((kPrefix + "/system.reg").c_str(), &st) != 0) why = "no Wine prefix at " + kPrefix;
  else if (stat(kExe.c_str(), &st) != 0) why = "no " + kExe;
  return why.empty();
}

// A Linux path as the Windows program names it: through drive Z:, which a
// new Wine prefix maps to the root.
inline std::string WinPath(const std::string& path) {
  std::string out = "Z:";
  for (char c : path) out += c == '/' ? '\\' : c;
  return out;
}

// The text without the CR of CR LF line ends.
inline std::string WithoutCr(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// A free COM port name in the prefix (COM10 and up) linked to `device`;
// the link is made atomically, so test processes running side by side never
// share a name, and removed again at the end.
class ComPortLink {
 public:
  explicit ComPortLink(const std::string& device) {
    for (int n = 10; n <= 255; ++n) {
      const std::string link = kPrefix + "/dosdevices/com" + std::to_string(n);
      if (symlink(device.c_str(), link.c_str()) == 0) {
        link_ = link;
        name_ = "COM" + std::to_string(n);
        return;
      }
      if (errno != EEXIST) return;
    }
  }
  ~ComPortLink() {
    if (!link_.empty()) unlink(link_.c_str());
  }
  ComPortLink(const ComPortLink&) = delete;
  ComPortLink& operator=(const ComPortLink&) = delete;

  bool Ok() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // "COM10"

 private:
  std::string link_, name_;
};

struct ExeResult {
  int exitCode = -1;  // -1: killed or did not end in time
  std::string out;    // CR LF line ends made LF
  std::string err;
};

// dtuctl.exe with `args`; waits for its end.
inline ExeResult RunExe(const dtu::test::TempDir& dir, const std::vector<std::string>& args) {
  static int runs = 0;
  const std::string outPath = dir.File("exe" + std::to_string(++runs) + ".out");
  const std::string errPath = dir.File("exe" + std::to_string(runs) + ".err");
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::vector<std::string> argv{kWine, kExe};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = simpeer::Spawn(argv, in, out, err);
  close(in);
  close(out);
  close(err);
  ExeResult result;
  if (pid > 0) {
    const int status = simpeer::WaitExit(pid, kRunMs);
    if (status >= 0 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  result.out = WithoutCr(dtu::test::ReadFileBytes(outPath));
  result.err = WithoutCr(dtu::test::ReadFileBytes(errPath));
  return result;
}

// dtuctl.exe running in the background, for runs the test cuts short.
class ExeBackground {
 public:
  ExeBackground(const dtu::test::TempDir& dir, const std::vector<std::string>& args) {
    static int runs = 0;
    out_ = dir.File("bg" + std::to_string(++runs) + ".out");
    err_ = dir.File("bg" + std::to_string(runs) + ".err");
    const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> argv{kWine, kExe};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = simpeer::Spawn(argv, in, out, err);
    close(in);
    close(out);
    close(err);
  }
  ~ExeBackground() {
    if (pid_ > 0) Wait();
  }
  ExeBackground(const ExeBackground&) = delete;
  ExeBackground& operator=(const ExeBackground&) = delete;

  bool Started() const { return pid_ > 0; }
  std::string Err() const { return WithoutCr(dtu::test::ReadFileBytes(err_)); }
  std::string Out() const { return WithoutCr(dtu::test::ReadFileBytes(out_)); }
  // Waits for the end (killed when it does not come); the exit status, -1
  // when it had to be killed.
  int Wait() {
    const int status = simpeer::WaitExit(pid_, kRunMs);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

}  // namespace dtu::windows::test
