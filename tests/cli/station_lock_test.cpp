// The station's lock in-process: one holder per folder and one for the
// system's devices, found however the folder is named, free again once the
// holder is gone.
#include "cli/StationLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "common/TempDir.h"

namespace dtu::cli {
namespace {

using dtu::test::TempDir;

TEST(StationLock, OneHolderPerFolderAndOneForTheSystemsDevices) {
  TempDir dir;
  const std::string locks = dir.File("locks");
  ASSERT_EQ(mkdir(locks.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("b").c_str(), 0755), 0);
  const std::string pid = std::to_string(getpid());

  auto devices = std::make_unique<TStationLock>();
  ASSERT_EQ(devices->Take("", locks), "");
  TStationLock a;
  ASSERT_EQ(a.Take(dir.File("a"), locks), "");
  TStationLock b;
  EXPECT_EQ(b.Take(dir.File("b"), locks), "") << "another folder is another lock";

  TStationLock secondDevices;
  EXPECT_EQ(secondDevices.Take("", locks),
            "another station (process " + pid + ") watches the serial devices already (lock " + devices->Path() + ")");
  TStationLock secondA;
  EXPECT_EQ(secondA.Take(dir.File("b/../a/"), locks),
            "another station (process " + pid + ") watches " + dir.File("b/../a/") + " already (lock " + a.Path() + ")");

  const std::string devicesPath = devices->Path();
  devices.reset();
  EXPECT_NE(access(devicesPath.c_str(), F_OK), 0) << "left behind";
  TStationLock thirdDevices;
  EXPECT_EQ(thirdDevices.Take("", locks), "") << "free once its holder is gone";

  TStationLock missing;
  EXPECT_EQ(missing.Take(dir.File("missing"), locks), "cannot watch " + dir.File("missing") + ": No such file or directory");
  const std::string fifoFolder = dir.File("fifo-locks");
  ASSERT_EQ(mkdir(fifoFolder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((fifoFolder + "/dtuctl-station.lock").c_str(), 0644), 0);
  TStationLock fifo;
  EXPECT_EQ(fifo.Take("", fifoFolder), "cannot use the lock file " + fifoFolder + "/dtuctl-station.lock: not a regular file");
}

// A lock whose file is gone is none: its holder sees it lost, a second
// holder takes the folder, and the first one, ending, leaves the second's
// file alone.
TEST(StationLock, AFileRemovedOrReplacedIsALostLock) {
  TempDir dir;
  const std::string locks = dir.File("locks");
  ASSERT_EQ(mkdir(locks.c_str(), 0755), 0);
  auto first = std::make_unique<TStationLock>();
  ASSERT_EQ(first->Take("", locks), "");
  const std::string path = first->Path();
  EXPECT_EQ(first->Lost(), "");

  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(first->Lost(), "the lock file " + path + " was removed");
  TStationLock second;
  ASSERT_EQ(second.Take("", locks), "") << "no file, no lock";
  EXPECT_EQ(first->Lost(), "the lock file " + path + " was replaced");
  EXPECT_EQ(second.Lost(), "");
  first.reset();
  EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the second station's lock file was removed";
  EXPECT_EQ(second.Lost(), "");

  // Another file renamed over it.
  const std::string other = dir.File("other.lock");
  dtu::test::WriteFileBytes(other, "1\n");
  ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
  EXPECT_EQ(second.Lost(), "the lock file " + path + " was replaced");
}

}  // namespace
}  // namespace dtu::cli
