// A transfer this side ends under way is cancelled on the line with CAN CAN,
// so the boot loader does not wait for the rest of the image.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "UpgradeHarness.h"
#include "UpgradeTestImages.h"
#include "common/TempDir.h"

namespace dtu::test {
namespace {

const std::string kCancel = "\x18\x18";

// The handshake done, block 2 sent and not yet answered.
struct UnderWay {
  UnderWay() {
    WriteFileBytes(dir.File("fw.bin"), ImageBytes(1000, 3));
    EXPECT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
    h.upgrade->StartAwaitingTransfer();
    h.Feed("C");
    h.Tick();
    h.Feed("\x06");
    EXPECT_EQ(h.State(), TUpgradeState::UpAwaitAck);
  }
  // What `step` writes.
  std::string Writes(const std::function<void()>& step) {
    const std::size_t before = h.writes.size();
    step();
    std::string out;
    for (std::size_t i = before; i < h.writes.size(); ++i) out += h.writes[i];
    return out;
  }
  TempDir dir;
  UpgradeHarness h;
};

TEST(UpgradeCancel, CancelTransferSendsCanCanAndGoesIdle) {
  UnderWay u;
  EXPECT_EQ(u.Writes([&] { u.h.upgrade->CancelTransfer(); }), kCancel);
  EXPECT_EQ(u.h.State(), TUpgradeState::UpIdle);
  EXPECT_FALSE(u.h.Timer().IsActive());
  EXPECT_FALSE(u.h.progressVisible);
  // Nothing under way: nothing to cancel.
  EXPECT_EQ(u.Writes([&] { u.h.upgrade->CancelTransfer(); }), "");
  EXPECT_EQ(u.h.FeedWrites("\x06"), "") << "a late ACK starts nothing";
}

TEST(UpgradeCancel, EveryWayThisSideEndsATransferSendsCanCan) {
  struct Case {
    const char* what;
    std::function<std::string(UnderWay&)> end;
    TUpgradeState after;
  };
  const Case cases[] = {
      {"the image changed", [](UnderWay& u) {
         WriteFileBytes(u.dir.File("fw.bin"), "another image");
         return u.h.FeedWrites("\x06");
       }, TUpgradeState::UpIdle},
      {"another image chosen", [](UnderWay& u) {
         WriteFileBytes(u.dir.File("new.bin"), ImageBytes(300, 4));
         return u.Writes([&] { EXPECT_TRUE(u.h.upgrade->OpenImage(u.dir.File("new.bin"))); });
       }, TUpgradeState::UpAwaitStart},
      {"a reply it cannot place", [](UnderWay& u) { return u.h.FeedWrites("+ok\r\n"); }, TUpgradeState::UpIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnderWay u;
    EXPECT_EQ(c.end(u), kCancel);
    EXPECT_EQ(u.h.State(), c.after);
  }
  // The module's own CAN CAN ended it: nothing to tell.
  UnderWay u;
  EXPECT_EQ(u.h.FeedWrites(kCancel), "");
  EXPECT_EQ(u.h.State(), TUpgradeState::UpIdle);
}

}  // namespace
}  // namespace dtu::test
