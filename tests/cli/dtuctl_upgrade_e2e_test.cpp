// dtuctl upgrade end to end, where a transfer could be reported otherwise
// than it went: an empty image, a boot loader that shows its prompt long
// after acknowledging EOT, one that refuses a block or EOT, and Ctrl+C
// under way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CtlProcess.h"
#include "FakeBootLoader.h"

namespace dtu::cli::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;

// Two bytes that a cancelled transfer must show among what the module read.
const std::string kCancel = "\x18\x18";


// Overlapping matches are counted, because each search starts one past the last match: "aa" is
// found 3 times in "aaaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What the module read, in order, and its chunks.
std::vector<simpeer::TranscriptChunk> Received(const std::string& transcript) {
  // The chunks are moved out of the vector ReadTranscript returns, which lives until the loop
  // ends.
  std::vector<simpeer::TranscriptChunk> rx;
  for (simpeer::TranscriptChunk& chunk : simpeer::ReadTranscript(transcript))
    if (chunk.direction == "RX") rx.push_back(std::move(chunk));
  return rx;
}
// Joining every chunk the module read lets a byte sequence split across chunks still be found.
std::string ReceivedBytes(const std::string& transcript) {
  std::string bytes;
  for (const simpeer::TranscriptChunk& chunk : Received(transcript)) bytes += chunk.bytes;
  return bytes;
}

// Until the module has read CAN CAN (it may note it after dtuctl has ended).
bool CancelReceived(const std::string& transcript) {
  // Polls every 20 ms, for up to kWaitMs in total.
  for (int waited = 0; waited < kWaitMs; waited += 20) {
    if (Has(ReceivedBytes(transcript), kCancel)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// An empty image must end with exit code 2 and a message naming the file. The module's transcript
// must show that nothing was read.
TEST(DtuctlUpgrade, AnEmptyImageIsRefusedBeforeThePortIsOpened) {
  TempDir dir;
  Module module({"--boot", "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  WriteFileBytes(dir.File("empty.bin"), "");
  const CtlResult run = RunCtl(dir, {"upgrade", "--port", module.Path(), dir.File("empty.bin")});
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_TRUE(Has(run.err, "dtuctl: " + dir.File("empty.bin") + " is empty: no firmware to send")) << run.err;
  EXPECT_FALSE(Has(run.out, "upgraded")) << run.out;
  // Any RX chunk at all would mean dtuctl opened and used the port.
  EXPECT_FALSE(Has(ReadFileBytes(dir.File("t.txt")), " RX ")) << "the port was used";
}

// The boot loader acknowledges EOT, writes its flash, and only then shows
// its prompt: the image arrived whole, so the upgrade succeeded.
TEST(DtuctlUpgrade, AnAcknowledgedEotIsASuccessHoweverLateThePromptComes) {
  // The prompt comes either 250 ms after the EOT acknowledgement or 600000 ms after it, far beyond
  // the 500 ms reply time-out. Both cases must count as a success.
  struct Case {
    std::string name;
    std::vector<std::string> sim;
    std::vector<std::string> ctl;
  };
  const std::vector<Case> cases = {
      {"prompt 250 ms after the ACK", {"--split-final", "250"}, {}},
      {"prompt after the reply time-out", {"--split-final", "600000"}, {"--reply-timeout", "500"}},
  };
  std::string image;
  // 300 bytes, with the multiplier varying them and the cast to char wrapping them.
  for (int i = 0; i < 300; ++i) image += static_cast<char>(i * 7 + 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> sim{"--boot", "--image", dir.File("saved.bin"), "--transcript", dir.File("t.txt")};
    sim.insert(sim.end(), c.sim.begin(), c.sim.end());
    Module module(sim);
    ASSERT_TRUE(module.Ok());
    WriteFileBytes(dir.File("fw.bin"), image);
    std::vector<std::string> args{"upgrade", "--port", module.Path(), dir.File("fw.bin")};
    args.insert(args.end(), c.ctl.begin(), c.ctl.end());
    const CtlResult run = RunCtl(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "firmware upgraded in ")) << run.out;
    // The 300 bytes fill three 128-byte blocks (384 bytes), so the saved image carries 84 padding
    // bytes of 0x1A.
    EXPECT_EQ(ReadFileBytes(dir.File("saved.bin")), image + std::string(84, '\x1A'));
    const std::string received = ReceivedBytes(dir.File("t.txt"));
    EXPECT_FALSE(Has(received, kCancel)) << "a successful transfer was cancelled";
    // The last bytes read must be the EOT followed by the restart, with no cancel before them.
    EXPECT_TRUE(received.ends_with("\x04R")) << "not restarted after the transfer";
  }
}

// The module refuses block 1, block 3, or the EOT 1000 times, more than dtuctl will try. dtuctl
// must give up after ten sendings, report the refusal, and cancel on the line.
TEST(DtuctlUpgrade, ABlockOrEotRefusedTenTimesInARowEndsTheTransfer) {
  struct Case {
    std::vector<std::string> sim;
    std::string message;
    std::string repeated;  // what the module read again and again
  };
  // Every block of the image holds the same 128 'A' bytes, so the repeated frames differ only in
  // the three bytes before the data.
  const std::string data(128, 'A');
  const std::vector<Case> cases = {
      {{"--nak-block", "1:1000"}, "the boot loader refused block 1", "\x01\x01\xFE" + data},
      {{"--nak-block", "3:1000"}, "the boot loader refused block 3", "\x01\x03\xFC" + data},
      {{"--nak-eot=1000"}, "the boot loader refused the end of the transfer (EOT)", "\x04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    std::vector<std::string> sim{"--boot", "--transcript", dir.File("t.txt")};
    sim.insert(sim.end(), c.sim.begin(), c.sim.end());
    Module module(sim);
    ASSERT_TRUE(module.Ok());
    WriteFileBytes(dir.File("fw.bin"), std::string(3 * 128, 'A'));
    const CtlResult run =
        RunCtl(dir, {"upgrade", "--port", module.Path(), "--reply-timeout", "1000", dir.File("fw.bin")});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    EXPECT_FALSE(Has(run.out, "upgraded")) << run.out;
    ASSERT_TRUE(CancelReceived(dir.File("t.txt")));
    // Each EOT is counted as a chunk of exactly one byte, rather than searched for as a byte
    // within the stream.
    if (c.repeated == "\x04") {
      std::size_t eots = 0;
      for (const simpeer::TranscriptChunk& chunk : Received(dir.File("t.txt"))) eots += chunk.bytes == "\x04";
      EXPECT_EQ(eots, 10u);
    } else {
      // Ten sendings are one first try plus nine more, which is where the ", 9 blocks sent again"
      // below comes from.
      EXPECT_EQ(Count(ReceivedBytes(dir.File("t.txt")), c.repeated), 10u);
    }
    // What the failed transfer took is told too.
    EXPECT_TRUE(Has(run.out, "transfer stopped after ")) << run.out;
    EXPECT_TRUE(Has(run.out, ", 9 blocks sent again")) << run.out;
  }
}

// The JSON of a refused transfer: its seconds, and the blocks sent again as
// the module read them (each block of the image is its own bytes).
TEST(DtuctlUpgrade, ARefusedTransferReportsItsSecondsAndTheBlocksSentAgainInJson) {
  // dtuctl's blocks_resent count must match how many blocks the module actually read more than
  // once. The run must report failure with a positive number of seconds.
  TempDir dir;
  Module module({"--boot", "--nak-block", "2:12", "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(module.Ok());
  const std::string image = DistinctBlocksImage(4);
  WriteFileBytes(dir.File("fw.bin"), image);
  const CtlResult run =
      RunCtl(dir, {"upgrade", "--port", module.Path(), "--reply-timeout", "1000", "--json", dir.File("fw.bin")});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  // Waiting for the cancel ensures the transcript is complete before the blocks read again are
  // counted.
  ASSERT_TRUE(CancelReceived(dir.File("t.txt")));
  const int resent = BlocksReadAgain(ReceivedBytes(dir.File("t.txt")), image);
  EXPECT_GT(resent, 0) << "the module saw no block twice";
  // parse throws on text that is not JSON, which fails the test.
  const nlohmann::json json = nlohmann::json::parse(run.out);
  const nlohmann::json& result = json["results"][0];
  EXPECT_EQ(result["ok"], false);
  EXPECT_EQ(result["blocks_resent"], resent) << run.out;
  EXPECT_GT(result["seconds"].get<double>(), 0.0) << run.out;
}

// dtuctl gets SIGINT once the transfer is under way. It must send the cancel bytes on the line,
// exit 1 and say "interrupted".
TEST(DtuctlUpgrade, CtrlCUnderWayCancelsTheTransferOnTheLine) {
  TempDir dir;
  FakeBootLoader boot;
  ASSERT_FALSE(boot.Path().empty());
  WriteFileBytes(dir.File("fw.bin"), std::string(128 * 10, 'B'));
  const int out = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = simpeer::Spawn({kCtlProgram, "upgrade", "--port", boot.Path(), dir.File("fw.bin")}, -1, out, err);
  ::close(out);
  ::close(err);
  ASSERT_GT(pid, 0);
  // Once dtuctl holds the line; the third block is read and left unanswered.
  for (int waited = 0; waited < kWaitMs && !Has(ReadFileBytes(dir.File("err")), "waiting for the boot loader");
       waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asserted only after WaitExit, so the child has been reaped before any early return.
  const bool underWay = boot.ToBlock(2);
  ::kill(pid, SIGINT);
  // UntilCancel gives back what the fake boot loader read up to the cancel, which must end the
  // bytes.
  const std::string seen = boot.UntilCancel();
  const int status = simpeer::WaitExit(pid, kRunMs);
  ASSERT_TRUE(underWay);
  EXPECT_TRUE(seen.ends_with(FakeBootLoader::kCancel)) << seen.size() << " bytes, no CAN CAN; " << ReadFileBytes(dir.File("err"));
  const std::string errText = ReadFileBytes(dir.File("err"));
  EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ' ' << errText;
  EXPECT_TRUE(Has(errText, "interrupted")) << errText;
}

}  // namespace
}  // namespace dtu::cli::test
