#pragma once
// Runs build/bin/dtuctl as a process, its output captured in files, and
// starts dtusim modules for it to talk to.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "SimPeer.h"
#include "cli/StationLock.h"
#include "common/TempDir.h"

namespace dtu::cli::test {

inline const std::string kCtlProgram = std::string(DTUCONF_BIN_DIR) + "/dtuctl";
inline const std::string kSimProgram = std::string(DTUCONF_BIN_DIR) + "/dtusim";
// Generous: the suite runs under sanitizers on a loaded two-core machine.
inline constexpr int kRunMs = 120000;
inline constexpr int kWaitMs = 20000;

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// No byte that would act on a terminal: no C0 control but LF (and, where
// `tabAndCr`, TAB and CR), no DEL.
inline bool FreeOfControls(const std::string& text, bool tabAndCr = true) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool allowed = c == '\n' || (tabAndCr && (c == '\t' || c == '\r'));
    if ((byte < 0x20 && !allowed) || byte == 0x7F) return false;
  }
  return true;
}

// The lock file of a station on `folder` (named by the folder's device and inode).
inline std::string StationLockFile(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return {};
  return TStationLock::DefaultLockFolder() + "/dtuctl-station-" + std::to_string(st.st_dev) + "-" +
         std::to_string(st.st_ino) + ".lock";
}

struct CtlResult {
  int exitCode = -1;  // -1: killed or did not end in time
  std::string out;
  std::string err;
};

// `inPath`: the file its standard input reads.
inline CtlResult RunCtl(const dtu::test::TempDir& dir, const std::vector<std::string>& args,
                        const std::string& inPath = "/dev/null") {
  static int runs = 0;
  const std::string outPath = dir.File("ctl" + std::to_string(++runs) + ".out");
  const std::string errPath = dir.File("ctl" + std::to_string(runs) + ".err");
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<std::string> argv{kCtlProgram};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = simpeer::Spawn(argv, in, out, err);
  close(in);
  close(out);
  close(err);
  CtlResult result;
  if (pid > 0) {
    const int status = simpeer::WaitExit(pid, kRunMs);
    if (status >= 0 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  result.out = dtu::test::ReadFileBytes(outPath);
  result.err = dtu::test::ReadFileBytes(errPath);
  return result;
}

// A firmware image of `blocks` XModem blocks, each of its own bytes, so
// that what a module read tells them apart.
inline std::string DistinctBlocksImage(int blocks) {
  std::string image;
  for (int i = 0; i < blocks * 128; ++i) image += static_cast<char>(i / 128 + 'a');
  return image;
}

// The blocks of `image` that went out again, from the bytes a module read:
// each one read n times counts n - 1.
inline int BlocksReadAgain(const std::string& received, const std::string& image) {
  int again = 0;
  for (std::size_t at = 0, block = 1; at < image.size(); at += 128, ++block) {
    const std::string bytes = std::string{'\x01', static_cast<char>(block), static_cast<char>(255 - block)} +
                              image.substr(at, 128);
    int read = 0;
    for (std::size_t found = received.find(bytes); found != std::string::npos; found = received.find(bytes, found + 1))
      ++read;
    again += std::max(0, read - 1);
  }
  return again;
}

// Waits until the file holds `text` at least `times` times (a dtusim
// transcript line, say); false when the time is up.
inline bool WaitForFileText(const std::string& path, const std::string& text, int times = 1) {
  return dtu::test::WaitForFileText(path, text, times, kWaitMs);
}

// dtuctl running in the background, its output in files, for runs that the
// test interferes with or that last until stopped.
class CtlBackground {
 public:
  CtlBackground(const dtu::test::TempDir& dir, const std::vector<std::string>& args) {
    static int runs = 0;
    out_ = dir.File("bg" + std::to_string(++runs) + ".out");
    err_ = dir.File("bg" + std::to_string(runs) + ".err");
    const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> argv{kCtlProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = simpeer::Spawn(argv, in, out, err);
    close(in);
    close(out);
    close(err);
  }
  ~CtlBackground() {
    if (pid_ > 0) Interrupt();
  }
  CtlBackground(const CtlBackground&) = delete;
  CtlBackground& operator=(const CtlBackground&) = delete;

  std::string Out() const { return dtu::test::ReadFileBytes(out_); }
  std::string Err() const { return dtu::test::ReadFileBytes(err_); }
  const std::string& ErrPath() const { return err_; }
  // Waits until stdout holds `text`.
  bool WaitForOutput(const std::string& text) const {
    const std::int64_t end = simpeer::NowMs() + kWaitMs;
    while (Out().find(text) == std::string::npos) {
      if (simpeer::NowMs() >= end) return false;
      usleep(10000);
    }
    return true;
  }
  // Waits for the end; the exit status, -1 when killed or not ended in time.
  int Wait() {
    const int status = simpeer::WaitExit(pid_, kRunMs);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Ctrl+C, then Wait.
  int Interrupt() {
    kill(pid_, SIGINT);
    return Wait();
  }
  // Killed outright, as a station dies: nothing of it runs after this.
  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
};

// A dtusim with its own terminal for seeding and probing the module's store
// around a dtuctl run (the module keeps its state while nobody holds the line).
class Module {
 public:
  explicit Module(const std::vector<std::string>& args) { started_ = sim_.Start(kSimProgram, args, kWaitMs); }
  bool Ok() const { return started_; }
  const std::string& Path() const { return sim_.Path(); }

  // Opens the line, enters the configuration state, runs `lines` and gives
  // every answer; the line is closed again afterwards.
  std::vector<std::string> Talk(const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    const int fd = simpeer::OpenRawTerminal(sim_.Path());
    if (fd < 0) return answers;
    simpeer::Escape(fd, kWaitMs);
    simpeer::WriteAll(fd, "a");
    simpeer::ReadUntilContains(fd, "\r\n", kWaitMs);
    for (const std::string& line : lines) {
      simpeer::WriteAll(fd, line);
      answers.push_back(simpeer::ReadUntil(
          fd,
          [](const std::string& r) {
            return r.ends_with("\r\nOK\r\n\r\n") || (r.find("+ERR:") != std::string::npos && r.ends_with("\r\n\r\n"));
          },
          kWaitMs));
    }
    close(fd);
    return answers;
  }

  // The values the module holds for `names`, in order ("?" + answer when unreadable).
  std::vector<std::string> Values(const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (const std::string& name : names) lines.push_back("AT+" + name + "?\r\n");
    const std::vector<std::string> answers = Talk(lines);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string answer = i < answers.size() ? answers[i] : "";
      const std::string head = "\r\n+" + names[i] + ":";
      const std::size_t at = answer.find(head);
      if (at == std::string::npos) {
        values.push_back("? " + answer);
        continue;
      }
      const std::size_t end = answer.find("\r\n\r\n", at + head.size());
      values.push_back(answer.substr(at + head.size(), end - at - head.size()));
    }
    return values;
  }

 private:
  simpeer::SimProcess sim_;
  bool started_ = false;
};

}  // namespace dtu::cli::test
