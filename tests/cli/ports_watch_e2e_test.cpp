// dtuctl ports against dtusim: links to the modules' terminals appear and
// vanish in a watched folder, and `ports --watch` reports each as it happens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>

#include <memory>
#include <string>

#include "CtlProcess.h"

namespace dtu::cli::test {
namespace {

using dtu::test::TempDir;

// Links already in the folder when the watch starts are reported as present. Links made later are
// reported as appeared, and a link is reported as gone when its module ends.
TEST(DtuctlPortsEndToEnd, WatchReportsModulesAsTheirLinksComeAndGo) {
  TempDir dir;
  const std::string rig = dir.File("rig");
  // The folder must exist before the modules link into it and before the watch starts.
  ASSERT_EQ(mkdir(rig.c_str(), 0755), 0);
  auto first = std::make_unique<Module>(std::vector<std::string>{"--link", rig + "/slot1"});
  ASSERT_TRUE(first->Ok());

  CtlBackground watch(dir, {"ports", "--watch", "--dir", rig});
  // The first module is awaited as present before any other starts, so the later ones are reported
  // as appeared.
  ASSERT_TRUE(watch.WaitForOutput("present  " + rig + "/slot1  link to " + first->Path() + "\n")) << watch.Out();

  // Two more at once, then the first one unplugged.
  Module second({"--link", rig + "/slot2"}), third({"--link", rig + "/slot3"});
  ASSERT_TRUE(second.Ok() && third.Ok());
  EXPECT_TRUE(watch.WaitForOutput("appeared  " + rig + "/slot2  link to " + second.Path() + "\n")) << watch.Out();
  EXPECT_TRUE(watch.WaitForOutput("appeared  " + rig + "/slot3  link to " + third.Path() + "\n")) << watch.Out();
  // Resetting the pointer ends the first module, whose link the watch must then report as gone.
  first.reset();
  EXPECT_TRUE(watch.WaitForOutput("gone  " + rig + "/slot1\n")) << watch.Out();

  // Plugged in again, on the same link.
  Module again({"--link", rig + "/slot1"});
  ASSERT_TRUE(again.Ok());
  // A link made again on a path that was gone is reported as appeared once more.
  EXPECT_TRUE(watch.WaitForOutput("appeared  " + rig + "/slot1  link to " + again.Path() + "\n")) << watch.Out();
  EXPECT_EQ(watch.Interrupt(), 0) << "Ctrl+C ends the watch normally";
}

TEST(DtuctlPortsEndToEnd, FolderListingAndJsonLines) {
  TempDir dir;
  const std::string rig = dir.File("rig");
  ASSERT_EQ(mkdir(rig.c_str(), 0755), 0);
  Module module({"--link", rig + "/slot1"});
  ASSERT_TRUE(module.Ok());

  const CtlResult table = RunCtl(dir, {"ports", "--dir", rig});
  EXPECT_EQ(table.exitCode, 0) << table.err;
  // In the listing, a link's BY-ID column shows "-" and its description names the terminal it
  // points to.
  EXPECT_NE(table.out.find(rig + "/slot1  -      link to " + module.Path() + "\n"), std::string::npos) << table.out;

  CtlBackground watch(dir, {"ports", "--watch", "--json", "--dir", rig});
  // With --json, each event is a line holding the event name and the port object.
  EXPECT_TRUE(watch.WaitForOutput("{\"event\":\"present\",\"port\":{\"path\":\"" + rig + "/slot1\"")) << watch.Out();
  EXPECT_EQ(watch.Interrupt(), 0);

  // A folder that does not exist ends the watch with exit code 2. The message names the folder and
  // the system's error text.
  const CtlResult missing = RunCtl(dir, {"ports", "--watch", "--dir", dir.File("absent")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("cannot watch " + dir.File("absent") + ": No such file or directory"), std::string::npos)
      << missing.err;
}

// A watch that could only go on watching nothing ends, with the reason.
TEST(DtuctlPortsEndToEnd, WatchEndsWhenItsFolderIsMovedAway) {
  TempDir dir;
  const std::string rig = dir.File("rig");
  ASSERT_EQ(mkdir(rig.c_str(), 0755), 0);
  Module module({"--link", rig + "/slot1"});
  ASSERT_TRUE(module.Ok());
  CtlBackground watch(dir, {"ports", "--watch", "--dir", rig});
  ASSERT_TRUE(watch.WaitForOutput("present  " + rig + "/slot1")) << watch.Out();

  // A new folder is made at the old path, yet the watch still stops with exit code 1, so it does
  // not carry on in the replacement.
  ASSERT_EQ(rename(rig.c_str(), dir.File("rig.old").c_str()), 0);
  ASSERT_EQ(mkdir(rig.c_str(), 0755), 0);
  EXPECT_EQ(watch.Wait(), 1) << watch.Err();
  EXPECT_NE(watch.Err().find("dtuctl: the watched folder " + rig + " was moved or renamed; stopping\n"), std::string::npos)
      << watch.Err();
}

}  // namespace
}  // namespace dtu::cli::test
