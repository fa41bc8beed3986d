// dtuctl.exe end to end: the Windows program run under Wine on a COM port
// that the Wine prefix links to a dtusim terminal; its exit status, its
// files and what the module holds or received are checked from Linux.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WineCtl.h"
#include "cli/CtlProcess.h"
#include "support/Gbk.h"
#include "support/IniFile.h"

namespace dtu::windows::test {
namespace {

using dtu::cli::test::Module;
using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;

class DtuctlExe : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(WineReady(why)) << why << " (scripts/test makes it)";
    PrepareWine();
  }
};

// A module keeping a transcript, on a COM port of the prefix.
struct LinkedModule {
  TempDir dir;
  std::string transcript = dir.File("t.txt");
  Module module{Lines{"--transcript", transcript}};
  ComPortLink com{module.Path()};
  bool Ok() const { return module.Ok() && com.Ok(); }
};

bool AllOk(const Lines& answers) {
  for (const std::string& a : answers)
    if (!a.ends_with("\r\nOK\r\n\r\n")) return false;
  return !answers.empty();
}

// Every byte the module read, in order.
std::string ReceivedBytes(const std::string& transcript) {
  std::string bytes;
  for (const simpeer::TranscriptChunk& chunk : simpeer::ReadTranscript(transcript))
    if (chunk.direction == "RX") bytes += chunk.bytes;
  return bytes;
}

// What an XModem receiver stores of `image`: whole blocks of 128 bytes, the
// last one filled up with SUB (0x1A).
std::string Padded(std::string image) {
  if (image.size() % 128 != 0) image.append(128 - image.size() % 128, '\x1A');
  return image;
}

std::string Image(std::size_t size) {
  std::string image;
  for (std::size_t i = 0; i < size; ++i) image += static_cast<char>(i * 7 + i / 256 + 3);
  return image;
}

TEST_F(DtuctlExe, QueryWritesWhatTheModuleHolds) {
  TempDir dir;
  Module module({});
  ASSERT_TRUE(module.Ok());
  const std::string message = Gbk("模块已上线");
  ASSERT_TRUE(AllOk(module.Talk({"AT+SOCKA=UDP,10.1.2.3,4059\r\n", "AT+HEARTTM=77\r\n", "AT+HEARTDT=414243\r\n",
                                 "AT+UARTFT=120\r\n", "AT+STMSG=" + message + "\r\n", "AT+APN=CMIOT,user,pw\r\n"})));
  ComPortLink com(module.Path());
  ASSERT_TRUE(com.Ok());

  const std::string file = dir.File("unit.ini");
  const ExeResult run = RunExe(dir, {"query", "--port", com.Name(), "-o", WinPath(file)});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  struct Key {
    const char* section;
    const char* key;
  };
  const Key keys[] = {{"WKMOD", "WKMOD"}, {"Socket", "SOCKA"}, {"Socket", "SOCKAEN"}, {"Heart", "HEARTTM"},
                      {"Heart", "HEARTDT"}, {"Base", "UARTFT"}, {"Base", "STMSG"},    {"Base", "APN"},
                      {"Base", "UART"}};
  Lines names;
  for (const Key& k : keys) names.push_back(k.key);
  const Lines held = module.Values(names);
  const TIniFile ini(file);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ini.ReadString(keys[i].section, keys[i].key, "(missing)"), held[i]) << names[i];
  EXPECT_EQ(ini.ReadString("Base", "STMSG", ""), message);  // the module's GBK bytes, as they came
  EXPECT_EQ(ini.ReadString("OpenUart", "ComName", ""), com.Name());
}

TEST_F(DtuctlExe, ApplyVerifySetsTheFileAndReadsItBack) {
  LinkedModule linked;
  ASSERT_TRUE(linked.Ok());
  auto& [dir, transcript, module, com] = linked;
  const std::string file = dir.File("cfg.ini");
  WriteFileBytes(file, "[WKMOD]\r\nWKMOD=NET\r\n[Heart]\r\nHEARTTM=45\r\n[Base]\r\nUARTFT=120\r\n");

  const ExeResult run = RunExe(dir, {"apply", "--port", com.Name(), "--config", WinPath(file), "--verify"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(module.Values({"HEARTTM", "UARTFT"}), (Lines{"45", "120"}));
  // Verified: the query of each value came after its set line.
  const std::string received = ReceivedBytes(transcript);
  const std::size_t set = received.find("AT+HEARTTM=45\r\n");
  ASSERT_NE(set, std::string::npos) << received;
  EXPECT_NE(received.find("AT+HEARTTM?\r\n", set), std::string::npos) << received;
}

TEST_F(DtuctlExe, SendPrintsTheReplyToAnAtLine) {
  LinkedModule linked;
  ASSERT_TRUE(linked.Ok());
  auto& [dir, transcript, module, com] = linked;

  const ExeResult run = RunExe(dir, {"send", "--port", com.Name(), "+++", "a", "AT+VER?"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "> AT+VER?\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "+VER:V2.2.6\n")) << run.out;
  // The console's line end: "+++" bare, the AT text with CR LF.
  EXPECT_TRUE(Has(ReadFileBytes(transcript), " RX +++\n")) << ReadFileBytes(transcript);
  EXPECT_TRUE(Has(ReceivedBytes(transcript), "AT+VER?\r\n"));
}

// The module emulates the line's rate, so each transfer takes its real time
// at that rate (the image at 9600 baud is smaller for it).
TEST_F(DtuctlExe, UpgradeDeliversTheImageAtEachRate) {
  struct Case {
    const char* baud;
    std::size_t size;
  };
  for (const Case c : {Case{"115200", 16 * 1024}, Case{"9600", 2000}}) {
    SCOPED_TRACE(c.baud);
    TempDir dir;
    const std::string transcript = dir.File("t.txt");
    Module module({"--boot", "--baud", c.baud, "--image", dir.File("saved.bin"), "--transcript", transcript});
    ASSERT_TRUE(module.Ok());
    ComPortLink com(module.Path());
    ASSERT_TRUE(com.Ok());
    const std::string image = Image(c.size);
    WriteFileBytes(dir.File("fw.bin"), image);

    const ExeResult run =
        RunExe(dir, {"upgrade", "--port", com.Name(), "--baud", c.baud, "--no-restart", WinPath(dir.File("fw.bin"))});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "firmware upgraded in ")) << run.out;
    EXPECT_EQ(ReadFileBytes(dir.File("saved.bin")), Padded(image));
    EXPECT_FALSE(Has(ReceivedBytes(transcript), "\x18\x18")) << "a successful transfer was cancelled";
  }
}

// Ports as Windows names them: one that does not exist points to the
// list, a Linux path is refused as no Windows name, and the helps offer
// the COM ports where Linux has folders of device links.
TEST_F(DtuctlExe, PortsAreNamedAsWindowsNamesThem) {
  TempDir dir;
  const ExeResult missing = RunExe(dir, {"query", "--port", "COM250"});
  EXPECT_EQ(missing.exitCode, 3) << missing.err;
  EXPECT_TRUE(Has(WithoutCr(missing.err), "dtuctl: COM250: cannot open: \\\\.\\COM250: ")) << missing.err;
  EXPECT_TRUE(Has(WithoutCr(missing.err), " (see dtuctl ports)\n")) << missing.err;

  const ExeResult linux = RunExe(dir, {"send", "--port", "/dev/ttyUSB0", "AT"});
  EXPECT_EQ(linux.exitCode, 2) << linux.err;
  EXPECT_TRUE(Has(WithoutCr(linux.err), "dtuctl: /dev/ttyUSB0 is not a Windows port name; Windows names ports "
                                        "COM1, COM2, ... (see dtuctl ports)\n"))
      << linux.err;

  const ExeResult ports = RunExe(dir, {"ports", "--help"});
  EXPECT_EQ(ports.exitCode, 0) << ports.err;
  EXPECT_FALSE(Has(ports.out, "--dir")) << ports.out;
  const ExeResult station = RunExe(dir, {"station", "--help"});
  EXPECT_EQ(station.exitCode, 0) << station.err;
  EXPECT_FALSE(Has(station.out, "--dir")) << station.out;
  EXPECT_FALSE(Has(station.out, "symbolic link")) << station.out;
  EXPECT_TRUE(Has(station.out, "--ports COM5,COM6,...")) << station.out;
  const ExeResult folder = RunExe(dir, {"station", "--config", "c.ini", "--dir", "C:\\rig"});
  EXPECT_EQ(folder.exitCode, 2) << folder.err;
  EXPECT_TRUE(Has(folder.err, "--dir watches a folder of device links, which Windows lacks")) << folder.err;
}

// A Cfg.ini saved by Notepad as UTF-8: refused, or converted to GBK with
// --encoding utf-8 (Windows' own code page 936 tables), a character GBK
// lacks named.
TEST_F(DtuctlExe, AUtf8ConfigurationIsRefusedOrConverted) {
  LinkedModule linked;
  ASSERT_TRUE(linked.Ok());
  auto& [dir, transcript, module, com] = linked;
  const std::string file = dir.File("cfg.ini");
  // STMSG goes out with the advanced parameters (ShowMore).
  WriteFileBytes(file, "\xEF\xBB\xBF[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=\xE6\xAC\xA2\xE8\xBF\x8E\r\n");
  const std::string emoji = dir.File("emoji.ini");
  WriteFileBytes(emoji, "[System]\r\nShowMore=ON\r\n[Base]\r\nSTMSG=\xF0\x9F\x98\x80\r\n");

  const ExeResult refused = RunExe(dir, {"apply", "--port", com.Name(), "--config", WinPath(file)});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_TRUE(Has(refused.err, " looks like UTF-8; save it as GBK, or pass --encoding utf-8")) << refused.err;
  const ExeResult lacking =
      RunExe(dir, {"apply", "--port", com.Name(), "--config", WinPath(emoji), "--encoding", "utf-8"});
  EXPECT_EQ(lacking.exitCode, 2) << lacking.err;
  EXPECT_TRUE(Has(lacking.err, " line 4: the value of STMSG holds \"\xF0\x9F\x98\x80\", a character GBK lacks"))
      << lacking.err;
  EXPECT_EQ(ReceivedBytes(transcript), "") << "something was sent";

  const ExeResult run =
      RunExe(dir, {"apply", "--port", com.Name(), "--config", WinPath(file), "--encoding", "utf-8"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Has(ReceivedBytes(transcript), "AT+STMSG=" + Gbk("欢迎") + "\r\n")) << ReceivedBytes(transcript);
}

// The restart is asked of the user only when dtuctl does not send it.
TEST_F(DtuctlExe, UpgradeAsksForTheRestartOnlyWhenItIsTheUsers) {
  TempDir dir;
  Module module({"--boot-on-restart", "--image", dir.File("saved.bin")});
  ASSERT_TRUE(module.Ok());
  ComPortLink com(module.Path());
  ASSERT_TRUE(com.Ok());
  WriteFileBytes(dir.File("fw.bin"), Image(300));
  const ExeResult run = RunExe(dir, {"upgrade", "--port", com.Name(), "--restart-first", "--no-restart",
                                     WinPath(dir.File("fw.bin"))});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFileBytes(dir.File("saved.bin")), Padded(Image(300)));
  EXPECT_FALSE(Has(run.err, "restart the module now")) << run.err;
}

TEST_F(DtuctlExe, ASilentModuleEndsTheRunWithinItsBound) {
  TempDir dir;
  Module module({"--silent", "VER:1000000"});
  ASSERT_TRUE(module.Ok());
  ComPortLink com(module.Path());
  ASSERT_TRUE(com.Ok());

  const ExeResult run = RunExe(dir, {"query", "--port", com.Name(), "--reply-timeout", "400"});
  EXPECT_EQ(run.exitCode, 1) << "-1: it did not end; " << run.err;
  EXPECT_TRUE(Has(run.err, "no reply to AT+VER?")) << run.err;
}

// The module vanishes under way, in the AT dialogue (dtusim closes its
// terminal and exits) and in a transfer (dtusim killed): the run ends with
// the loss named, it does not wait for a module that is gone.
TEST_F(DtuctlExe, AModulePulledAwayEndsTheRunWithAnError) {
  {
    SCOPED_TRACE("gone in the AT dialogue");
    TempDir dir;
    Module module({"--unplug-at", "HEARTTM"});
    ASSERT_TRUE(module.Ok());
    ComPortLink com(module.Path());
    ASSERT_TRUE(com.Ok());
    WriteFileBytes(dir.File("cfg.ini"), "[WKMOD]\r\nWKMOD=NET\r\n[Heart]\r\nHEARTTM=45\r\n");
    const ExeResult run = RunExe(dir, {"apply", "--port", com.Name(), "--config", WinPath(dir.File("cfg.ini"))});
    EXPECT_EQ(run.exitCode, 1) << "-1: it did not end; " << run.err;
    EXPECT_TRUE(Has(run.err, "connection lost")) << run.err;
  }
  {
    SCOPED_TRACE("gone in a transfer");
    TempDir dir;
    const std::string transcript = dir.File("t.txt");
    simpeer::SimProcess sim;
    ASSERT_TRUE(sim.Start(dtu::cli::test::kSimProgram, {"--boot", "--baud", "115200", "--transcript", transcript},
                          kWaitMs));
    ComPortLink com(sim.Path());
    ASSERT_TRUE(com.Ok());
    WriteFileBytes(dir.File("fw.bin"), Image(64 * 1024));
    ExeBackground upgrade(dir, {"upgrade", "--port", com.Name(), "--no-restart", WinPath(dir.File("fw.bin"))});
    ASSERT_TRUE(upgrade.Started());
    // Under way once the module has read block 3.
    const std::int64_t end = simpeer::NowMs() + kRunMs;
    while (!Has(ReceivedBytes(transcript), "\x01\x03\xFC") && simpeer::NowMs() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Has(ReceivedBytes(transcript), "\x01\x03\xFC")) << upgrade.Err();
    sim.Stop(SIGKILL);
    EXPECT_EQ(upgrade.Wait(), 1) << "-1: it did not end; " << upgrade.Err();
    EXPECT_TRUE(Has(upgrade.Err(), "connection lost")) << upgrade.Err();
    EXPECT_FALSE(Has(upgrade.Out(), "upgraded")) << upgrade.Out();
  }
}

}  // namespace
}  // namespace dtu::windows::test
