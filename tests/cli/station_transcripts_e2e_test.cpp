// dtuctl station --transcripts as a process: a folder that cannot hold the
// transcripts stops the station before it watches anything; a transcript
// that cannot be written later costs the unit nothing but its transcript,
// which the record and stderr tell; --show-secrets shows the command
// password in the transcript, never in the record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "CtlProcess.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;
using Lines = std::vector<std::string>;

const char kConfig[] =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\n"
    "[Base]\r\nCMDPW=Line7Pass\r\n";

struct Rig {
  TempDir dir;
  std::string config = dir.File("line.ini");
  std::string log = dir.File("units.jsonl");
  std::string rig = dir.File("rig");
  Rig() {
    WriteFileBytes(config, kConfig);
    mkdir(rig.c_str(), 0755);
  }
  Lines Station(const std::string& transcripts, const Lines& more) const {
    Lines args{"station", "--config", config, "--dir", rig, "--log", log, "--transcripts", transcripts};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  json OnlyRecord() const {
    const std::string text = ReadFileBytes(log);
    return text.empty() ? json() : json::parse(text.substr(0, text.find('\n')));
  }
};

TEST(StationTranscripts, AFolderThatCannotHoldThemStopsTheStationBeforeItWatches) {
  Rig r;
  WriteFileBytes(r.dir.File("plain"), "x");
  for (const std::string& folder : {r.dir.File("plain"), r.dir.File("plain/sub")}) {
    SCOPED_TRACE(folder);
    Module present({"--link", r.rig + "/slot", "--info", "SN:LEFT"});
    ASSERT_TRUE(present.Ok());
    const CtlResult run = RunCtl(r.dir, r.Station(folder, {"--include-present", "--count", "1"}));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "dtuctl: cannot write transcripts to " + folder + ": ")) << run.err;
    EXPECT_FALSE(Has(run.err, "for modules")) << run.err;
    EXPECT_EQ(ReadFileBytes(r.log), "") << "no unit was taken";
  }
}

TEST(StationTranscripts, ATranscriptThatCannotBeWrittenLeavesTheRecordWhole) {
  Rig r;
  const std::string folder = r.dir.File("dialogues");
  CtlBackground station(r.dir, r.Station(folder, {"--count", "1"}));
  ASSERT_TRUE(WaitForFileText(station.ErrPath(), "for modules; Ctrl+C ends")) << station.Err();
  // Made at start, and gone before the unit comes.
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  Module unit({"--link", r.rig + "/slot", "--info", "SN:KEPT"});
  ASSERT_TRUE(unit.Ok());
  EXPECT_EQ(station.Wait(), 0) << station.Err();

  const json record = r.OnlyRecord();
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record["result"], "pass") << record.dump();
  EXPECT_EQ(record["sn"], "KEPT");
  EXPECT_TRUE(record["transcript"].is_null());
  const std::string file = folder + "/" + record["record_id"].get<std::string>() + ".log";
  EXPECT_EQ(record["transcript_error"], "cannot make " + file + ": No such file or directory") << record.dump();
  EXPECT_TRUE(Has(station.Err(), r.rig + "/slot: no transcript: cannot make " + file)) << station.Err();
}

TEST(StationTranscripts, ShowSecretsShowsThePasswordInTheTranscriptOnly) {
  Rig r;
  const std::string folder = r.dir.File("dialogues");
  Module unit({"--link", r.rig + "/slot", "--info", "SN:SHOWN"});
  ASSERT_TRUE(unit.Ok());
  const CtlResult run = RunCtl(r.dir, r.Station(folder, {"--include-present", "--count", "1", "--show-secrets", "-v"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const json record = r.OnlyRecord();
  ASSERT_TRUE(record["transcript"].is_string()) << record.dump();
  const std::string transcript = ReadFileBytes(record["transcript"].get<std::string>());
  EXPECT_TRUE(Has(transcript, "-> AT+CMDPW=Line7Pass\\r\\n")) << transcript;
  EXPECT_FALSE(Has(ReadFileBytes(r.log), "Line7Pass"));
  // -v shows the same line, its line end as spaces.
  EXPECT_TRUE(Has(run.err, r.rig + "/slot: -> AT+CMDPW=Line7Pass")) << run.err;
}

}  // namespace
}  // namespace dtu::cli::test
