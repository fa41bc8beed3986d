#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "upgrade/UpgradeTestImages.h"
#include "common/TempDir.h"

namespace dtu::test {
namespace {

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A transfer stopped for a bad image: idle, timer and bar gone, image
// released, one red line and no success.
void ExpectStoppedInRed(UpgradeHarness& h) {
  EXPECT_EQ(h.State(), TUpgradeState::UpIdle);
  EXPECT_FALSE(h.Timer().IsActive());
  EXPECT_FALSE(h.progressVisible);
  EXPECT_FALSE(h.upgrade->HasImage());
  EXPECT_EQ(h.log.Count(LogColour::Error), 1);
  EXPECT_FALSE(h.log.Has(LogColour::Info, "Firmware upgrade success"));
}

TEST(UpgradeImage, UnusableChoicesAreRefusedAndLeaveNoImage) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing file", dir.File("absent.bin")},
      {"folder", dir.Path()},
      {"pipe (would block an open)", dir.File("pipe")},
      {"device without an end", "/dev/zero"},
      {"empty name", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectChoiceRefused(dir.File("good.bin"), c.path);
  }
}

TEST(UpgradeImage, DeletedOrLockedAfterSelectionStillArrivesWhole) {
  for (const bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "deleted" : "permissions taken away");
    TempDir dir;
    const std::string image = ImageBytes(1000, 11);
    WriteFileBytes(dir.File("fw.bin"), image);
    UpgradeHarness h;
    ASSERT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
    if (remove) {
      ASSERT_EQ(::unlink(dir.File("fw.bin").c_str()), 0);
    } else {
      ASSERT_EQ(::chmod(dir.File("fw.bin").c_str(), 0), 0);
    }
    h.upgrade->StartAwaitingTransfer();
    XModemReceiverModel rx;
    RunTransfer(h, rx);
    EXPECT_EQ(rx.received, PaddedImage(image));
    EXPECT_TRUE(h.log.Has(LogColour::Info, "Firmware upgrade success"));
  }
}

// A file that opens but cannot be read: the transfer stops with a red line
// rather than sending EOT, which the module would take for a complete image;
// CAN CAN tells the module the transfer is over.
TEST(UpgradeImage, ReadErrorStopsTheTransferWithoutEot) {
  UpgradeHarness h;
  ASSERT_TRUE(h.upgrade->OpenImage("/proc/self/mem"));  // a regular file whose reads fail
  h.upgrade->StartAwaitingTransfer();
  h.Feed("C");
  ASSERT_EQ(h.State(), TUpgradeState::UpSendNext);
  EXPECT_EQ(h.TickWrites(), "\x18\x18");
  ExpectStoppedInRed(h);
}

// The image is read block by block while the module flashes it; a file
// rewritten meanwhile would reach the module cut short, padded out or spliced
// from two versions, so the transfer stops in red instead of sending EOT.
TEST(UpgradeImage, FileChangedDuringTheTransferStopsItWithoutEot) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
  };
  const auto rewrite = [](const std::string& path, const std::string& bytes, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | flags);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  const Case cases[] = {
      {"shrinks below what was sent", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 200), 0); }},
      {"shrinks inside the next block", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 300), 0); }},
      {"grows", [&](const std::string& p) { rewrite(p, ImageBytes(500, 7), O_APPEND); }},
      {"rewritten in place, same size", [&](const std::string& p) { rewrite(p, ImageBytes(1000, 8), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("fw.bin");
    WriteFileBytes(path, ImageBytes(1000, 5));
    UpgradeHarness h;
    ASSERT_TRUE(h.upgrade->OpenImage(path));
    h.upgrade->StartAwaitingTransfer();
    XModemReceiverModel rx;
    h.Feed("C");
    bool changed = false;
    std::size_t answered = 0;
    for (int i = 0; i < 100 && h.Timer().IsActive(); ++i) {
      h.Tick();
      // Each ACK sends the next block at once: the file changes between the
      // second block and the ACK that asks for the third.
      while (answered < h.writes.size() && h.Timer().IsActive()) {
        const std::string reply = rx.Take(h.writes[answered++]);
        if (!changed && rx.numbers.size() == 2) {
          // Past the file system's time stamp granularity.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          c.change(path);
          changed = true;
        }
        h.Feed(reply);
      }
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(rx.eots, 0);
    EXPECT_EQ(rx.numbers.size(), 2u);
    ExpectStoppedInRed(h);
  }
}

TEST(UpgradeImage, ReleasedAtCloseAndWhenFinished) {
  TempDir dir;
  WriteFileBytes(dir.File("fw.bin"), ImageBytes(10));
  const int before = OpenDescriptors();
  {
    UpgradeHarness h;
    ASSERT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
    ASSERT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));  // a second choice replaces the first
    EXPECT_EQ(OpenDescriptors(), before + 1);
    h.upgrade->ReleaseImage();
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }  // the window closes
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace dtu::test
