// The boot loader of the dtusim program against lrzsz's sx as an independent
// XModem sender, and hand-made blocks over the terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <random>
#include <sstream>

#include "Crc16.h"
#include "ModuleDriver.h"
#include "SimSession.h"
#include "XModemReceiver.h"
#include "common/TempDir.h"

namespace dtu::sim::test {
namespace {

using dtu::test::ReadFileBytes;
using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using simpeer::NowMs;

std::string RandomImage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Walks the boot loader's menu and question as the tool does. The menu of
// the power-on may still come in front of the one for the new peer,
// depending on when the terminal was opened: the question is what counts.
void Handshake(SimSession& s) {
  ASSERT_TRUE(simpeer::ReadUntilContains(s.Fd(), "module\r\n>", kWaitMs).ends_with(kBootMenu));
  ASSERT_TRUE(s.Ask("F", "'N'\r\n>").ends_with(kUpdateQuestion));
  ASSERT_EQ(s.Ask("Y", "\r\n"), kUpdateConfirmed);
}

// Runs `sx` on the session's terminal; returns its wait status.
int RunSx(SimSession& s, const std::string& file) {
  std::string sx = simpeer::FindProgram("sx");
  EXPECT_FALSE(sx.empty()) << "lrzsz's sx is not installed";
  if (sx.empty()) return -1;
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = simpeer::Spawn({sx, "-X", file}, s.Fd(), s.Fd(), devNull);
  close(devNull);
  return pid < 0 ? -1 : simpeer::WaitExit(pid, 120000);
}

// The received image is the sent one, padded with 0x1A to whole blocks.
void ExpectImage(const std::string& received, const std::string& sent) {
  ASSERT_EQ(received.size(), (sent.size() + 127) / 128 * 128);
  EXPECT_TRUE(received.starts_with(sent));
  EXPECT_EQ(received.find_first_not_of('\x1A', sent.size()), std::string::npos);
}

int CountLines(const std::string& text, const std::string& piece) {
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += line.find(piece) != std::string::npos ? 1 : 0;
  return count;
}

TEST(SimXModem, LrzszSenderDeliversTheImage) {
  TempDir dir;
  std::string image = RandomImage(20000, 1);
  WriteFileBytes(dir.File("send.bin"), image);
  SimSession s({"--boot", "--image", dir.File("fw.bin")});
  ASSERT_TRUE(s.Ok());
  Handshake(s);
  int status = RunSx(s, dir.File("send.bin"));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectImage(ReadFileBytes(dir.File("fw.bin")), image);
  // The boot loader is back at its prompt: "R" restarts the module.
  EXPECT_EQ(s.Ask("R", "R\r\n"), "R\r\n");
}

TEST(SimXModem, NakedBlockIsResentByLrzsz) {
  TempDir dir;
  std::string image = RandomImage(1000, 2);
  WriteFileBytes(dir.File("send.bin"), image);
  SimSession s({"--boot", "--image", dir.File("fw.bin"), "--nak-block", "3", "--transcript", dir.File("t.txt")});
  ASSERT_TRUE(s.Ok());
  Handshake(s);
  int status = RunSx(s, dir.File("send.bin"));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectImage(ReadFileBytes(dir.File("fw.bin")), image);
  std::string transcript = ReadFileBytes(dir.File("t.txt"));
  EXPECT_EQ(CountLines(transcript, "NOTE block 3 answered with NAK (fault)"), 1);
  EXPECT_EQ(CountLines(transcript, " TX \\x15"), 1);
  EXPECT_EQ(CountLines(transcript, " TX \\x06"), 8 + 1);  // 8 blocks, and the answer to EOT
}

TEST(SimXModem, LineRateEmulationPacesTheTransfer) {
  TempDir dir;
  std::string image = RandomImage(8192, 3);
  WriteFileBytes(dir.File("send.bin"), image);
  SimSession s({"--boot", "--image", dir.File("fw.bin"), "--baud", "57600"});
  ASSERT_TRUE(s.Ok());
  Handshake(s);
  std::int64_t start = NowMs();
  int status = RunSx(s, dir.File("send.bin"));
  std::int64_t elapsed = NowMs() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectImage(ReadFileBytes(dir.File("fw.bin")), image);
  double lineMs = 64.0 * 133.0 * 10.0 / 57600.0 * 1000.0;  // 64 blocks at the line rate
  EXPECT_GE(static_cast<double>(elapsed), 0.9 * lineMs);
}

TEST(SimXModem, HandMadeBlocksOverTheTerminal) {
  TempDir dir;
  SimSession s({"--boot", "--image", dir.File("fw.bin")});
  ASSERT_TRUE(s.Ok());
  Handshake(s);
  EXPECT_EQ(simpeer::ReadUntilContains(s.Fd(), "C", kWaitMs), "C");

  std::string data = RandomImage(128, 4);
  std::uint16_t crc = XModemCrc16(data);
  std::string block = std::string("\x01\x01\xFE", 3) + data;
  block += static_cast<char>(crc >> 8);
  block += static_cast<char>((crc & 0xFF) ^ 0x01);  // one bit wrong
  // A 'C' request may still cross the first block on the line.
  std::string answer = s.Ask(block, "\x15");
  EXPECT_EQ(answer.substr(answer.find_first_not_of('C')), "\x15");
  block.back() = static_cast<char>(crc & 0xFF);
  EXPECT_EQ(s.Ask(block, "\x06"), "\x06");
  // The answer to EOT comes in one piece.
  s.Write("\x04");
  EXPECT_EQ(simpeer::ReadUntil(s.Fd(), [](const std::string& r) { return r.size() >= 4; }, kWaitMs),
            std::string("\x06\r\n>"));
  EXPECT_EQ(ReadFileBytes(dir.File("fw.bin")), data);
}

}  // namespace
}  // namespace dtu::sim::test
