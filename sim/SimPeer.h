#pragma once
// Driving dtusim from outside, as the tool or a test would: start the program,
// open its terminal, talk over it, run an external XModem sender on it.
// Header-only, for the end-to-end tests and the benchmarks.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace dtu::simpeer {

inline std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starts a program with the given arguments. stdin/stdout/stderr go to the
// given descriptors (-1: inherit). Returns the process id, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv, int in = -1, int out = -1, int err = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for the process to end; returns its wait status, or -1 when it did not
// end in time (it is then killed and reaped).
inline int WaitExit(pid_t pid, int timeoutMs) {
  std::int64_t end = NowMs() + timeoutMs;
  while (true) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return -1;
    if (NowMs() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The first directory of PATH that holds an executable `name`, or empty.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

// Opens a terminal for reading and writing in raw mode; -1 on failure.
inline int OpenRawTerminal(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

inline bool WriteAll(int fd, std::string_view bytes, int timeoutMs = 20000) {
  std::int64_t end = NowMs() + timeoutMs;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (NowMs() >= end) return false;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 50);
  }
  return true;
}

// Reads until `done(received)` holds or the time is up; returns all received.
inline std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done, int timeoutMs) {
  std::string received;
  std::int64_t end = NowMs() + timeoutMs;
  while (!done(received)) {
    std::int64_t left = end - NowMs();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left < 100 ? left : 100)) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  return received;
}

inline std::string ReadUntilContains(int fd, std::string_view needle, int timeoutMs) {
  return ReadUntil(fd, [needle](const std::string& r) { return r.find(needle) != std::string::npos; }, timeoutMs);
}

// The escape as dtusim takes it: silence for longer than its guard time
// (50 ms by default), "+++" alone, then nothing until the answer; returns
// what came.
inline constexpr int kEscapeSilenceMs = 60;
inline std::string Escape(int fd, int timeoutMs) {
  poll(nullptr, 0, kEscapeSilenceMs);
  if (!WriteAll(fd, "+++")) return {};
  return ReadUntilContains(fd, "a", timeoutMs);
}

// Everything that arrives within `ms`.
inline std::string ReadFor(int fd, int ms) {
  return ReadUntil(fd, [](const std::string&) { return false; }, ms);
}

// A running dtusim: started with its arguments, its terminal path read from
// the first output line. Stopped with SIGTERM when destroyed.
class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Start(const std::string& exe, const std::vector<std::string>& args, int timeoutMs = 20000) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = Spawn(argv, -1, pipeFds[1]);
    close(pipeFds[1]);
    if (pid_ < 0) {
      close(pipeFds[0]);
      return false;
    }
    stdout_ = pipeFds[0];
    std::string line = ReadUntilContains(stdout_, "\n", timeoutMs);
    if (line.find('\n') == std::string::npos) return false;
    path_ = line.substr(0, line.find('\n'));
    return !path_.empty();
  }

  // Sends `sig` and waits; the wait status, or -1 when it did not end in time.
  int Stop(int sig = SIGTERM, int timeoutMs = 20000) {
    int status = exitStatus_;
    if (pid_ > 0) {
      kill(pid_, sig);
      status = WaitExit(pid_, timeoutMs);
      pid_ = -1;
    }
    if (stdout_ >= 0) {
      close(stdout_);
      stdout_ = -1;
    }
    return status;
  }

  // False once the process has ended (it is then reaped; Stop gives its status).
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    exitStatus_ = r == pid_ ? status : -1;
    pid_ = -1;
    return false;
  }
  pid_t Pid() const { return pid_; }
  const std::string& Path() const { return path_; }

 private:
  pid_t pid_ = -1;
  int exitStatus_ = -1;
  int stdout_ = -1;
  std::string path_;
};

// ------------------------------------------------------------ transcripts

// A whole file as bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a transcript line: \r, \n, \t, \\ and \xHH undone.
inline std::string UnescapeTranscript(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// One line of a --transcript file: "<seconds> <direction> <bytes>".
struct TranscriptChunk {
  double seconds = 0;
  std::string direction;  // "RX", "TX" or "NOTE"
  std::string bytes;      // unescaped
};

inline std::vector<TranscriptChunk> ReadTranscript(const std::string& path) {
  std::vector<TranscriptChunk> chunks;
  std::istringstream lines(ReadWholeFile(path));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(' ');
    if (first == std::string::npos) continue;
    const std::size_t second = line.find(' ', first + 1);
    TranscriptChunk chunk;
    chunk.seconds = std::strtod(line.c_str(), nullptr);
    chunk.direction = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    chunk.bytes = second == std::string::npos ? "" : UnescapeTranscript(std::string_view(line).substr(second + 1));
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

// Seconds from the first XModem block the module read to its answer to EOT,
// or -1 when the transcript holds no whole transfer.
inline double TransferSeconds(const std::vector<TranscriptChunk>& chunks) {
  double first = -1, last = -1;
  for (const TranscriptChunk& chunk : chunks) {
    if (first < 0 && chunk.direction == "RX" && chunk.bytes.rfind("\x01\x01\xFE", 0) == 0) first = chunk.seconds;
    if (chunk.direction == "TX" && chunk.bytes == "\x06\r\n>") last = chunk.seconds;
  }
  return first >= 0 && last >= first ? last - first : -1;
}

}  // namespace dtu::simpeer
