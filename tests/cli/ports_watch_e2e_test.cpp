// dtuctl ports against dtusim: links to the modules' terminals appear and
// vanish in a watched folder, and `ports --watch` reports each as it happens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "CtlProcess.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;

// dtuctl running until stopped, its output in a file.
class Watcher {
 public:
  Watcher(const TempDir& dir, const std::vector<std::string>& args) : out_(dir.File("watch.out")) {
    const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(dir.File("watch.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> argv{kCtlProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = simpeer::Spawn(argv, -1, out, err);
    close(out);
    close(err);
  }
  ~Watcher() {
    if (pid_ > 0) Stop();
  }
  // Waits until the output holds `text`.
  bool WaitFor(const std::string& text) {
    const std::int64_t end = simpeer::NowMs() + kWaitMs;
    while (Output().find(text) == std::string::npos) {
      if (simpeer::NowMs() >= end) return false;
      usleep(10000);
    }
    return true;
  }
  std::string Output() const { return ReadFileBytes(out_); }
  // Ctrl+C; the exit status.
  int Stop() {
    kill(pid_, SIGINT);
    const int status = simpeer::WaitExit(pid_, kRunMs);
    pid_ = -1;
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
};

TEST(DtuctlPortsEndToEnd, WatchReportsModulesAsTheirLinksComeAndGo) {
  TempDir dir;
  const std::string rig = dir.File("rig");
  ASSERT_EQ(mkdir(rig.c_str(), 0755), 0);
  auto first = std::make_unique<Module>(std::vector<std::string>{"--link", rig + "/slot1"});
  ASSERT_TRUE(first->Ok());

  Watcher watch(dir, {"ports", "--watch", "--dir", rig});
  ASSERT_TRUE(watch.WaitFor("present  " + rig + "/slot1  link to " + first->Path() + "\n")) << watch.Output();

  // Two more at once, then the first one unplugged.
  Module second({"--link", rig + "/slot2"}), third({"--link", rig + "/slot3"});
  ASSERT_TRUE(second.Ok() && third.Ok());
  EXPECT_TRUE(watch.WaitFor("appeared  " + rig + "/slot2  link to " + second.Path() + "\n")) << watch.Output();
  EXPECT_TRUE(watch.WaitFor("appeared  " + rig + "/slot3  link to " + third.Path() + "\n")) << watch.Output();
  first.reset();
  EXPECT_TRUE(watch.WaitFor("gone  " + rig + "/slot1\n")) << watch.Output();

  // Plugged in again, on the same link.
  Module again({"--link", rig + "/slot1"});
  ASSERT_TRUE(again.Ok());
  EXPECT_TRUE(watch.WaitFor("appeared  " + rig + "/slot1  link to " + again.Path() + "\n")) << watch.Output();
  EXPECT_EQ(watch.Stop(), 0) << "Ctrl+C ends the watch normally";
}

TEST(DtuctlPortsEndToEnd, FolderListingAndJsonLines) {
  TempDir dir;
  const std::string rig = dir.File("rig");
  ASSERT_EQ(mkdir(rig.c_str(), 0755), 0);
  Module module({"--link", rig + "/slot1"});
  ASSERT_TRUE(module.Ok());

  const CtlResult table = RunCtl(dir, {"ports", "--dir", rig});
  EXPECT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find(rig + "/slot1  -      link to " + module.Path() + "\n"), std::string::npos) << table.out;

  Watcher watch(dir, {"ports", "--watch", "--json", "--dir", rig});
  EXPECT_TRUE(watch.WaitFor("{\"event\":\"present\",\"port\":{\"path\":\"" + rig + "/slot1\"")) << watch.Output();
  EXPECT_EQ(watch.Stop(), 0);

  const CtlResult missing = RunCtl(dir, {"ports", "--watch", "--dir", dir.File("absent")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot watch " + dir.File("absent") + ": No such file or directory"), std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace dtu::cli::test
