// dtuctl --reconnect end to end: dtusim is ended in the middle of an apply
// and started again on the same link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "CtlProcess.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;

// The module behind `link` dies while the set script runs; another one
// comes up on the same link at once. Returns dtuctl's exit status.
int ApplyAcrossARestart(const TempDir& dir, const std::vector<std::string>& extra, std::string& err,
                        std::vector<std::string>& values) {
  const std::string rig = dir.File("rig");
  mkdir(rig.c_str(), 0755);
  const std::string link = rig + "/module";
  const std::string transcript = dir.File("first.txt");
  auto first = std::make_unique<Module>(std::vector<std::string>{"--link", link, "--latency", "40", "--transcript", transcript});
  if (!first->Ok()) return -2;
  const std::string config = dir.File("cfg.ini");
  WriteFileBytes(config, "[WKMOD]\r\nWKMOD=NET\r\n[Heart]\r\nHEARTTM=77\r\n[Base]\r\nUARTFT=120\r\n");

  std::vector<std::string> args{"apply", "--port", link, "--config", config, "--reply-timeout", "1500"};
  args.insert(args.end(), extra.begin(), extra.end());
  CtlBackground run(dir, args);
  const std::int64_t end = simpeer::NowMs() + kWaitMs;
  while (ReadFileBytes(transcript).find("RX AT+SOCKA=") == std::string::npos && simpeer::NowMs() < end) usleep(5000);
  first.reset();  // unplugged in the middle of the set script
  Module second({"--link", link});
  if (!second.Ok()) return -2;
  const int code = run.Wait();
  err = run.Err();
  values = second.Values({"WKMOD", "HEARTTM", "UARTFT"});
  return code;
}

TEST(DtuctlReconnect, ApplyStartsTheStepOverWhenTheModuleIsBack) {
  TempDir dir;
  std::string err;
  std::vector<std::string> values;
  EXPECT_EQ(ApplyAcrossARestart(dir, {"--reconnect", "30"}, err, values), 0) << err;
  const std::string port = dir.File("rig") + "/module";
  EXPECT_NE(err.find("dtuctl: " + port + ": connection lost; waiting up to 30 s for the device\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("dtuctl: " + port + ": the device is back; the step starts over\n"), std::string::npos) << err;
  // Everything reached the module that came back.
  EXPECT_EQ(values, (std::vector<std::string>{"NET", "77", "120"}));
}

TEST(DtuctlReconnect, WithoutTheOptionALostModuleFailsAsBefore) {
  TempDir dir;
  std::string err;
  std::vector<std::string> values;
  EXPECT_EQ(ApplyAcrossARestart(dir, {}, err, values), 1) << err;
  EXPECT_NE(err.find(": connection lost\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("waiting"), std::string::npos) << err;
}

}  // namespace
}  // namespace dtu::cli::test
