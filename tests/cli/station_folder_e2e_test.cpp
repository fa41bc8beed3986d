// The station's watched folder going away while it runs: removed, or moved
// away with a new folder of the same name made in its place. The station
// never goes on watching nothing: it stops with the reason (exit 1), a unit
// under way is recorded as interrupted, and its lock is gone, so a station
// can start on the new folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "RecordLines.h"

namespace dtu::cli::test {
namespace {

namespace fs = std::filesystem;
using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;
using Lines = std::vector<std::string>;

const char kConfig[] = "[WKMOD]\r\nWKMOD=NET\r\n[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n";
const char kWatching[] = "for modules; Ctrl+C ends\n";

struct Rig {
  TempDir dir;
  std::string config = dir.File("line.ini");
  std::string log = dir.File("units.jsonl");
  std::string folder = dir.File("rig");

  Rig() {
    WriteFileBytes(config, kConfig);
    fs::create_directory(folder);
  }
  Lines Station(const Lines& more = {}) const {
    Lines args{"station", "--config", config, "--dir", folder, "--log", log};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

// A new folder under the old name, with a module in it that no station must take unawares.
std::unique_ptr<Module> NewFolderWithAModule(const Rig& rig) {
  fs::create_directory(rig.folder);
  return std::make_unique<Module>(Lines{"--link", rig.folder + "/slot1", "--transcript", rig.dir.File("new.txt")});
}

// Its lock went with it: a station on the new folder starts and takes the module there.
void ANewStationTakesTheNewFolder(const Rig& rig) {
  CtlBackground next(rig.dir, rig.Station({"--include-present", "--count", "1"}));
  EXPECT_EQ(next.Wait(), 0) << next.Err();
  EXPECT_TRUE(Has(next.Err(), "1 module(s) done, 1 passed, 0 failed\n")) << next.Err();
}

TEST(StationFolderEndToEnd, AFolderRemovedStopsTheStationWithTheReason) {
  Rig rig;
  // Left alone (present at start): its link goes with the folder, before it or with it.
  Module present({"--link", rig.folder + "/early"});
  ASSERT_TRUE(present.Ok());
  CtlBackground station(rig.dir, rig.Station());
  ASSERT_TRUE(WaitForFileText(station.ErrPath(), kWatching)) << station.Err();

  fs::remove_all(rig.folder);
  const auto module = NewFolderWithAModule(rig);
  ASSERT_TRUE(module->Ok());
  EXPECT_EQ(station.Wait(), 1) << station.Err();
  const std::string err = station.Err();
  const std::string head = "dtuctl: the watched folder " + rig.folder;
  const std::string tail = "; stopping, as nothing is watched any more\n";
  EXPECT_TRUE(Has(err, head + " was removed" + tail) || Has(err, head + " is no longer there (No such file or directory)" + tail))
      << err;
  EXPECT_TRUE(Has(err, "0 module(s) done, 0 passed, 0 failed\n")) << err;
  EXPECT_EQ(ReadFileBytes(rig.log), "");
  EXPECT_FALSE(Has(ReadFileBytes(rig.dir.File("new.txt")), "RX ")) << "the new folder's module was not taken";

  ANewStationTakesTheNewFolder(rig);
}

TEST(StationFolderEndToEnd, AFolderReplacedEndsTheUnitUnderWayAsInterruptedWithTheReason) {
  Rig rig;
  const std::string transcript = rig.dir.File("slow.txt");
  Module slow({"--link", rig.folder + "/slow", "--latency", "1500", "--transcript", transcript});
  ASSERT_TRUE(slow.Ok());
  CtlBackground station(rig.dir, rig.Station({"--include-present"}));
  ASSERT_TRUE(WaitForFileText(transcript, "RX AT+SN?")) << station.Err();

  fs::rename(rig.folder, rig.dir.File("rig.old"));
  const auto module = NewFolderWithAModule(rig);
  ASSERT_TRUE(module->Ok());
  EXPECT_EQ(station.Wait(), 1) << station.Err();
  const std::string why = "the watched folder " + rig.folder + " was moved or renamed";
  const std::string err = station.Err();
  EXPECT_TRUE(Has(err, "dtuctl: " + why + "; stopping, as nothing is watched any more\n")) << err;
  // Cut short by the station, not failed by the module.
  const std::vector<json> records = ReadRecordLines(rig.log);
  ASSERT_EQ(records.size(), 1u) << ReadFileBytes(rig.log);
  const json& r = records[0];
  EXPECT_EQ(r["port"], rig.folder + "/slow");
  EXPECT_EQ(r["result"], "error") << r.dump();
  EXPECT_EQ(r["interrupted"], true);
  EXPECT_EQ(r["reason"], "interrupted: " + why);
  EXPECT_TRUE(Has(station.Out(), "INTERRUPTED SN ")) << station.Out();
  EXPECT_TRUE(Has(err, "1 module(s) done, 0 passed, 0 failed, 1 interrupted\n")) << err;
  EXPECT_FALSE(Has(ReadFileBytes(rig.dir.File("new.txt")), "RX ")) << "the new folder's module was not taken";

  ANewStationTakesTheNewFolder(rig);
}

}  // namespace
}  // namespace dtu::cli::test
