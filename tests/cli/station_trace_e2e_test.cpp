// The station's traceability end to end: dtuctl station provisions a dtusim
// module and its record tells which tool, host, station, operator and
// configuration made the unit; dtuctl records then reads that log back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "common/Sha256Sum.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using nlohmann::json;

const char kConfig[] =
    "[System]\r\nShowMore=ON\r\n[WKMOD]\r\nWKMOD=NET\r\n"
    "[Socket]\r\nSOCKAEN=ON\r\nSOCKA=TCP,10.0.0.1,5000\r\n"
    "[Heart]\r\nHEARTEN=ON\r\nHEARTTM=60\r\nHEARTDT=414243\r\n";

std::vector<json> Records(const std::string& path) {
  std::vector<json> records;
  std::istringstream lines(ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) records.push_back(json::parse(line));
  return records;
}

std::string Host() {
  char name[HOST_NAME_MAX + 1] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? name : "";
}

TEST(StationTrace, EveryRecordTellsWhoMadeItWhereAndWithWhichFile) {
  TempDir dir;
  const std::string config = dir.File("line.ini");
  const std::string log = dir.File("units.jsonl");
  const std::string rig = dir.File("rig");
  WriteFileBytes(config, kConfig);
  mkdir(rig.c_str(), 0755);
  simpeer::SimProcess module;
  ASSERT_TRUE(module.Start(kSimProgram, {"--info", "SN:TRACED", "--link", rig + "/slot"}, kWaitMs));

  const CtlResult version = RunCtl(dir, {"--version"});
  ASSERT_EQ(version.out.rfind("dtuctl ", 0), 0u) << version.out;
  const std::string number = version.out.substr(7, version.out.find('\n') - 7);
  const std::string configHash = dtu::test::Sha256SumOf(config);
  ASSERT_EQ(configHash.size(), 64u);

  // Texts as an operator might type them: the escape reaches the record as
  // given, but the terminal only escaped.
  const std::string station = "ST-7 \"east\"";
  const std::string person = "王芳\x1b[2J";
  const CtlResult run = RunCtl(dir, {"station", "--config", config, "--dir", rig, "--include-present", "--count",
                                     "1", "--log", log, "--station-id", station, "--operator", person});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("dtuctl: station ST-7 \"east\", operator 王芳\\x1b[2J\n"), std::string::npos) << run.err;
  EXPECT_TRUE(FreeOfControls(run.err + run.out)) << run.err;

  // The same module once more, with neither name given.
  const CtlResult plain = RunCtl(
      dir, {"station", "--config", config, "--dir", rig, "--include-present", "--count", "1", "--log", log});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.err.find("dtuctl: station"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find("operator"), std::string::npos) << plain.err;

  const std::vector<json> records = Records(log);
  ASSERT_EQ(records.size(), 2u) << ReadFileBytes(log);
  for (const json& r : records) {
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(r["sn"], "TRACED");
    EXPECT_EQ(r["result"], "pass");
    EXPECT_EQ(r["tool_version"], number);
    EXPECT_EQ(r["host"], Host());
    EXPECT_EQ(r["config_sha256"], configHash);
    // No values file and no image on this line.
    EXPECT_TRUE(r["values_sha256"].is_null());
    EXPECT_TRUE(r["image_sha256"].is_null());
  }
  EXPECT_EQ(records[0]["station_id"], station);
  EXPECT_EQ(records[0]["operator"], person);
  EXPECT_TRUE(records[1]["station_id"].is_null());
  EXPECT_TRUE(records[1]["operator"].is_null());

  // Read back: the summary, and the trace in each CSV row.
  const CtlResult summary = RunCtl(dir, {"records", log});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_EQ(summary.out.rfind("records:      2\npassed:       2\n", 0), 0u) << summary.out;
  EXPECT_NE(summary.out.find("pass rate:    100.0%\n"), std::string::npos) << summary.out;
  const CtlResult csv = RunCtl(dir, {"records", log, "--csv"});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  // Then record_id, firmware_before, firmware_after and errors: only the id here.
  const std::string id0 = records[0]["record_id"], id1 = records[1]["record_id"];
  EXPECT_NE(csv.out.find(",pass,,,," + number + "," + Host() + ",\"ST-7 \"\"east\"\"\"," + person + "," + id0 + ",,,\r\n"),
            std::string::npos)
      << csv.out;
  EXPECT_NE(csv.out.find(",pass,,,," + number + "," + Host() + ",,," + id1 + ",,,\r\n"), std::string::npos) << csv.out;
}

}  // namespace
}  // namespace dtu::cli::test
