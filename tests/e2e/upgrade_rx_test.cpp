// The upgrade's sender against an independent XModem receiver: lrzsz's rx in
// CRC mode on the far side of a pseudo-terminal.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "common/ManualLoop.h"
#include "common/TempDir.h"
#include "upgrade/FirmwareUpgrade.h"

extern char** environ;

namespace dtu::test {
namespace {

constexpr const char* RxProgram = "/usr/bin/rx";

class NullLog : public IDialogLog {
 public:
  void LogReceived(std::string_view) override {}
  void LogSent(std::string_view) override {}
  void LogInfo(std::string_view) override {}
  void LogError(std::string_view text) override { errors.emplace_back(text); }
  std::vector<std::string> errors;
};

std::string ImageBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string image(size, '\0');
  for (char& c : image) c = static_cast<char>(gen() & 0xFF);
  return image;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

struct RxRun {
  bool exited = false;
  int status = -1;
  std::string stderrText;
};

// Sends `image` through TFirmwareUpgrade to `rx -c` and waits for rx to end.
RxRun SendToRx(const TempDir& dir, const std::string& image, NullLog& log, std::string& received) {
  RxRun run;
  const std::string imagePath = dir.File("image.bin");
  const std::string outPath = dir.File("received.bin");
  const std::string errPath = dir.File("rx-stderr.txt");
  WriteFileBytes(imagePath, image);

  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed: " << errno;
    return run;
  }
  // Raw from the start, so nothing is echoed before rx sets the line up itself.
  termios tio{};
  ::tcgetattr(slave, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave, TCSANOW, &tio);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  // rx refuses absolute output paths in its restricted mode: run it in the folder.
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  std::vector<std::string> args = {"rx", "-c", "-b", "-y", "received.bin"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, RxProgram, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  if (spawned != 0) {
    ::close(master);
    ADD_FAILURE() << "cannot start " << RxProgram << ": " << spawned;
    return run;
  }

  ManualTimerFactory timers;
  UpgradeSeams seams;
  seams.WritePortData = [master](const std::uint8_t* data, std::size_t length) { return WriteAll(master, data, length); };
  seams.PortIsOpen = [] { return true; };
  seams.RestartAfterUpgrade = [] { return false; };
  {
    TFirmwareUpgrade upgrade(std::move(seams), log, timers);
    EXPECT_TRUE(upgrade.OpenImage(imagePath));
    upgrade.StartAwaitingTransfer();  // the handshake is the boot loader's, not rx's

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<char> buffer(4096);
    while (std::chrono::steady_clock::now() < deadline) {
      // rx empties its input (TCIFLUSH) just after each 'C', ACK or NAK it
      // writes, so a block written back within that instant is lost. The
      // tool's 10 ms tick leaves a gap; here the tick fires once the line has
      // been quiet for 10 ms.
      pollfd pfd{master, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, 10);
      if (ready > 0 && (pfd.revents & POLLIN)) {
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n > 0) upgrade.DispatchUpgradeBlock(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      } else if (ready > 0) {
        ::usleep(5000);  // hang-up: rx is closing the line, waitpid sees it soon
      } else {
        timers.Timers().at(0)->Fire();
      }
      if (::waitpid(pid, &run.status, WNOHANG) == pid) {
        run.exited = true;
        break;
      }
    }
  }
  if (!run.exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &run.status, 0);
  }
  ::close(master);
  received = ReadFileBytes(outPath);
  run.stderrText = ReadFileBytes(errPath);
  return run;
}

TEST(UpgradeAgainstRx, ReceivedFileIsTheImageWithPadding) {
  if (::access(RxProgram, X_OK) != 0) GTEST_SKIP() << "lrzsz rx is not installed";
  for (const std::size_t size : {1u, 128u, 300u, 40000u}) {
    SCOPED_TRACE("image size " + std::to_string(size));
    TempDir dir;
    const std::string image = ImageBytes(size, static_cast<unsigned>(size) + 17);
    NullLog log;
    std::string received;
    const RxRun run = SendToRx(dir, image, log, received);
    ASSERT_TRUE(run.exited) << "rx did not finish; its messages:\n" << run.stderrText;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.stderrText;
    std::string padded = image;
    if (padded.size() % 128 != 0) padded.append(128 - padded.size() % 128, '\x1A');
    EXPECT_EQ(received.size(), padded.size());
    EXPECT_TRUE(received == padded) << "received data differs from the image";
    EXPECT_TRUE(log.errors.empty());
  }
}

}  // namespace
}  // namespace dtu::test
