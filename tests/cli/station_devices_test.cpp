// The station's device source on a watched folder, its scans driven by hand:
// which entries count as devices, and what appears, goes and comes again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/DeviceSource.h"
#include "common/ManualLoop.h"
#include "common/TempDir.h"

namespace dtu::cli {
namespace {

using dtu::test::ManualMainThread;
using dtu::test::ManualTimerFactory;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;

struct Watched {
  TempDir dir;
  ManualMainThread mainThread;
  ManualTimerFactory timers;
  std::unique_ptr<IDeviceSource> source = MakeDeviceSource(mainThread, timers, dir.Path() + "rig");
  std::vector<std::string> events;

  Watched() {
    mkdir((dir.Path() + "rig").c_str(), 0755);
    source->OnAppeared = [this](const TDevice& d) { events.push_back("+" + Name(d)); };
    source->OnGone = [this](const TDevice& d) { events.push_back("-" + Name(d)); };
  }
  std::string Entry(const std::string& name) const { return dir.Path() + "rig/" + name; }
  std::string Name(const TDevice& d) const { return d.Path.substr(Entry("").size()); }
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(symlink(target.c_str(), Entry(name).c_str()), 0) << name;
  }
  // One scan, as the timer's interval ending would run it.
  std::vector<std::string> Scan() {
    events.clear();
    for (auto* timer : timers.Timers()) timer->Fire();
    mainThread.RunPending();
    return events;
  }
};

using Names = std::vector<std::string>;

TEST(StationDevices, LinksToDevicesAreDevicesAndOtherEntriesAreNot) {
  Watched w;
  w.Link("/dev/null", "b-unit");  // a character device
  w.Link(w.Entry("nowhere"), "dangling");
  w.Link(w.dir.Path(), "folder-link");
  WriteFileBytes(w.Entry("notes.txt"), "x");
  w.Link("/dev/zero", "a-unit10");
  w.Link("/dev/zero", "a-unit9");
  std::vector<TDevice> present;
  ASSERT_EQ(w.source->Start(present), "");
  Names names;
  for (const TDevice& d : present) names.push_back(w.Name(d));
  EXPECT_EQ(names, (Names{"a-unit9", "a-unit10", "b-unit"}));  // in natural order
  EXPECT_EQ(present[0].Path, w.Entry("a-unit9"));
  EXPECT_EQ(w.Scan(), Names{});

  std::vector<TDevice> none;
  EXPECT_NE(MakeDeviceSource(w.mainThread, w.timers, w.dir.Path() + "missing")->Start(none), "");
}

TEST(StationDevices, AppearingGoingAndALinkMadeAnewAreTold) {
  Watched w;
  w.Link("/dev/null", "slot1");
  std::vector<TDevice> present;
  ASSERT_EQ(w.source->Start(present), "");
  ASSERT_EQ(present.size(), 1u);

  w.Link("/dev/zero", "slot2");
  EXPECT_EQ(w.Scan(), (Names{"+slot2"}));
  ASSERT_EQ(unlink(w.Entry("slot1").c_str()), 0);
  EXPECT_EQ(w.Scan(), (Names{"-slot1"}));
  // Replaced between two scans, even by a link to the same device: a new one.
  ASSERT_EQ(unlink(w.Entry("slot2").c_str()), 0);
  usleep(10000);  // a new change time for the new link
  w.Link("/dev/zero", "slot2");
  EXPECT_EQ(w.Scan(), (Names{"-slot2", "+slot2"}));
  // A link whose device is gone counts as gone.
  w.Link(w.Entry("target"), "slot3");
  EXPECT_EQ(w.Scan(), Names{});
  ASSERT_EQ(symlink("/dev/null", w.Entry("target").c_str()), 0);
  EXPECT_EQ(w.Scan(), (Names{"+slot3", "+target"}));
  ASSERT_EQ(unlink(w.Entry("target").c_str()), 0);
  EXPECT_EQ(w.Scan(), (Names{"-slot3", "-target"}));
}

}  // namespace
}  // namespace dtu::cli
