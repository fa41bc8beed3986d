// The station's device source on a watched folder: which entries count as
// devices, and what appears, goes, and comes back as another device.
#include <gtest/gtest.h>
#include <stdio.h>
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
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Names = std::vector<std::string>;

// Generous: the suite runs under sanitizers on a loaded machine.
constexpr int kWaitMs = 20000;

struct Watched {
  TempDir dir;
  ManualMainThread mainThread;
  std::unique_ptr<IDeviceSource> source;
  Names events;

  // `only`: the entries to watch (--ports), all when empty.
  explicit Watched(const Names& only = {}) {
    mkdir(Entry("").c_str(), 0755);
    Names paths;
    for (const std::string& name : only) paths.push_back(Entry(name));
    source = MakeDeviceSource(mainThread, Entry(""), paths);
    source->OnAppeared = [this](const TDevice& d) { events.push_back("+" + Name(d)); };
    source->OnGone = [this](const TDevice& d) { events.push_back("-" + Name(d)); };
    source->OnChanged = [this](const TDevice& d) { events.push_back("~" + Name(d)); };
  }
  std::string Entry(const std::string& name) const { return dir.Path() + "rig/" + name; }
  std::string Name(const TDevice& d) const { return d.Path.substr(Entry("").size()); }
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(symlink(target.c_str(), Entry(name).c_str()), 0) << name;
  }
  // The events told on the main thread once `count` have come.
  Names Await(std::size_t count) {
    mainThread.RunUntil([&] { return events.size() >= count; }, kWaitMs);
    Names seen = std::move(events);
    events.clear();
    return seen;
  }
};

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

  ManualMainThread other;
  std::vector<TDevice> none;
  EXPECT_NE(MakeDeviceSource(other, w.dir.Path() + "missing")->Start(none), "");
}

TEST(StationDevices, AppearingGoingAndAnotherDeviceUnderTheSamePathAreTold) {
  Watched w;
  w.Link("/dev/null", "slot1");
  std::vector<TDevice> present;
  ASSERT_EQ(w.source->Start(present), "");
  ASSERT_EQ(present.size(), 1u);

  w.Link("/dev/zero", "slot2");
  EXPECT_EQ(w.Await(1), (Names{"+slot2"}));
  ASSERT_EQ(unlink(w.Entry("slot1").c_str()), 0);
  EXPECT_EQ(w.Await(1), (Names{"-slot1"}));
  // The link now leads to another device: the one there went, a new one came.
  w.Link("/dev/null", "next");
  ASSERT_EQ(w.Await(1), (Names{"+next"}));
  ASSERT_EQ(rename(w.Entry("next").c_str(), w.Entry("slot2").c_str()), 0);
  const Names replaced = w.Await(3);
  EXPECT_EQ(replaced, (Names{"-next", "-slot2", "+slot2"}));
}

// --ports: the devices not asked for are neither present nor told of.
TEST(StationDevices, OnlyThePortsAskedForAreWatched) {
  Watched w({"b-unit", "later"});
  w.Link("/dev/null", "a-unit");
  w.Link("/dev/zero", "b-unit");
  std::vector<TDevice> present;
  ASSERT_EQ(w.source->Start(present), "");
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(w.Name(present[0]), "b-unit");

  w.Link("/dev/null", "c-unit");
  ASSERT_EQ(unlink(w.Entry("a-unit").c_str()), 0);
  w.Link("/dev/zero", "later");
  EXPECT_EQ(w.Await(1), (Names{"+later"}));
  ASSERT_EQ(unlink(w.Entry("c-unit").c_str()), 0);
  ASSERT_EQ(unlink(w.Entry("b-unit").c_str()), 0);
  EXPECT_EQ(w.Await(1), (Names{"-b-unit"}));
}

}  // namespace
}  // namespace dtu::cli
