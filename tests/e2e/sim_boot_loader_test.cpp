// The module's boot loader and XModem-CRC receiver, driven in-process.
#include <gtest/gtest.h>

#include "Crc16.h"
#include "ModuleDriver.h"
#include "common/TempDir.h"

namespace dtu::sim::test {
namespace {

using Mode = Module::Mode;
using dtu::test::ReadFileBytes;
using dtu::test::TempDir;

// One-byte strings so that the text `Send` returns compares directly; the cancel answer the
// receiver gives is two kCan bytes.
const std::string kAckByte(1, kAck);
const std::string kNakByte(1, kNak);
const std::string kCancel(2, kCan);

// A 133-byte block; `data` is padded with 0x1A to 128 bytes.
std::string Block(unsigned char number, std::string data, int crcError = 0) {
  // Pads short data with 0x1A up to kBlockData and cuts longer data down to it; the CRC is then
  // taken over the padded bytes the receiver will check.
  data.resize(kBlockData, '\x1A');
  // A nonzero crcError shifts the true CRC, so the receiver sees a checksum it must refuse; the
  // cast wraps the sum to 16 bits.
  std::uint16_t crc = static_cast<std::uint16_t>(XModemCrc16(data) + crcError);
  std::string block;
  block += kSoh;
  block += static_cast<char>(number);
  // The block number and its complement: number 1 gives 1 then 254, a pair the receiver checks
  // (one test zeroes this byte to break it).
  block += static_cast<char>(255 - number);
  block += data;
  // The CRC is sent high byte first.
  block += static_cast<char>(crc >> 8);
  block += static_cast<char>(crc & 0xFF);
  return block;
}

std::string Pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  // Byte i is (i*31 + seed) mod 256, so a seed of 1 gives 1, 32, 63, …; the pattern is
  // deterministic, so a saved file can be compared with the input byte for byte.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
  return bytes;
}

SimOptions BootOptions(const std::string& image = {}) {
  SimOptions options;
  options.bootAtStart = true;
  options.imagePath = image;
  // Short enough that the one second the tests advance after "R" finishes the restart.
  options.restartMs = 100;
  return options;
}

// A driver whose receiver has sent its first 'C'.
ModuleDriver Receiving(const SimOptions& options) {
  ModuleDriver d(options);
  d.Send("F");
  d.Send("Y");
  // One second after "Y" covers the silent erase and the first 'C': the menu test sees nothing for
  // 400 ms and the 'C' by 600 ms.
  d.Advance(kSeconds);
  return d;
}

TEST(SimBootLoader, CrcHasTheXModemCheckValue) {
  EXPECT_EQ(XModemCrc16("123456789"), 0x31C3);
  EXPECT_EQ(XModemCrc16(""), 0);
}

TEST(SimBootLoader, MenuQuestionConfirmationAndRequests) {
  ModuleDriver boot(BootOptions());
  EXPECT_EQ(boot.Get().CurrentMode(), Mode::BootLoader);
  EXPECT_EQ(boot.Send("x\r\n"), "");  // other keys are ignored
  EXPECT_EQ(boot.Send("F"), "F\r\nSure to update, 'Y' or 'N'\r\n>");
  EXPECT_EQ(boot.Send("F"), "");
  EXPECT_EQ(boot.Send("Y"), "Y\r\n");
  // The confirmation goes out in one chunk, before the erase starts.
  ASSERT_EQ(boot.LastChunks().size(), 1u);  // the confirmation alone, in one write
  EXPECT_EQ(boot.Advance(400 * kMillis), "");  // erasing
  EXPECT_EQ(boot.Advance(200 * kMillis), "C");
  EXPECT_EQ(boot.Advance(500 * kMillis), "");
  EXPECT_EQ(boot.Advance(600 * kMillis), "C");
}

TEST(SimBootLoader, MenuIsPrintedAtStartAndForANewPeerUntilAnswered) {
  ModuleDriver d(BootOptions());
  // Disconnecting and connecting again stands for a new peer, which gets the menu while no
  // question is pending.
  d.Get().SetConnected(false, 0);
  d.Get().SetConnected(true, 0);
  EXPECT_EQ(d.Advance(0), std::string(kBootMenu));
  d.Send("N");  // not a menu key
  d.Send("F");
  d.Get().SetConnected(false, 0);
  d.Get().SetConnected(true, 0);
  // The update question is open after "F", so a new peer gets no menu.
  EXPECT_EQ(d.Advance(0), "");
  EXPECT_EQ(d.Send("N"), "N\r\n" + std::string(kBootMenu));
  EXPECT_EQ(d.Send("G"), "G\r\n");
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Communication);
}

TEST(SimBootLoader, TransferSavesTheImageAndAnswersEotInOneWrite) {
  TempDir dir;
  std::string image = Pattern(300, 1);
  ModuleDriver d = Receiving(BootOptions(dir.File("fw.bin")));
  // 300 bytes fill three blocks (128 + 128 + 44); the last is padded with 84 bytes of 0x1A, so the
  // file holds 384 bytes.
  EXPECT_EQ(d.Send(Block(1, image.substr(0, 128))), kAckByte);
  EXPECT_EQ(d.Send(Block(2, image.substr(128, 128))), kAckByte);
  EXPECT_EQ(d.Send(Block(3, image.substr(256))), kAckByte);
  EXPECT_EQ(d.Advance(5 * kSeconds), "");  // no more 'C' once blocks flow
  EXPECT_EQ(d.Send(std::string(1, kEot)), std::string("\x06\x0D\x0A\x3E", 4));
  ASSERT_EQ(d.LastChunks().size(), 1u);
  EXPECT_EQ(ReadFileBytes(dir.File("fw.bin")), image + std::string(84, '\x1A'));

  // "R" restarts the module into its application.
  EXPECT_EQ(d.Send("R"), "R\r\n");
  // The module stays in Restarting until restartMs (100 ms) has passed.
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Restarting);
  d.Advance(kSeconds);
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Communication);
  EXPECT_EQ(d.Escape(), "a");
}

TEST(SimBootLoader, SplitFinalReplyLeavesAsAckThenTheRestAfterTheGap) {
  TempDir dir;
  SimOptions options = BootOptions(dir.File("fw.bin"));
  // The reply to EOT leaves as two chunks: the ACK alone, then the rest 50 ms later.
  options.splitFinalMs = 50;
  ModuleDriver d = Receiving(options);
  EXPECT_EQ(d.Send(Block(1, "data")), kAckByte);
  EXPECT_EQ(d.Send(std::string(1, kEot)), std::string(kTransferDone));
  ASSERT_EQ(d.LastChunks().size(), 2u);
  EXPECT_EQ(d.LastChunks()[0].bytes, kAckByte);
  EXPECT_EQ(d.LastChunks()[1].bytes, "\r\n>");
  EXPECT_EQ(d.LastChunks()[1].due - d.LastChunks()[0].due, 50 * kMillis);
  // Four data bytes plus 124 bytes of padding make one 128-byte block.
  EXPECT_EQ(ReadFileBytes(dir.File("fw.bin")), "data" + std::string(124, '\x1A'));
  EXPECT_EQ(d.Send("R"), "R\r\n");
}

TEST(SimBootLoader, BlockNumbersWrapAfter255AndEmptyImagesWork) {
  TempDir dir;
  std::string image = Pattern(300 * 128, 2);
  ModuleDriver d = Receiving(BootOptions(dir.File("big.bin")));
  for (int i = 0; i < 300; ++i) {
    // Block numbers run 1…255, then wrap through & 0xFF to 0…44; 300 × 128 bytes leaves no padding
    // in the file.
    ASSERT_EQ(d.Send(Block(static_cast<unsigned char>((i + 1) & 0xFF), image.substr(i * 128, 128))), kAckByte) << i;
  }
  d.Send(std::string(1, kEot));
  EXPECT_EQ(ReadFileBytes(dir.File("big.bin")), image);

  ModuleDriver empty = Receiving(BootOptions(dir.File("empty.bin")));
  // An EOT with no blocks before it still completes and writes an empty file.
  EXPECT_EQ(empty.Send(std::string(1, kEot)), std::string(kTransferDone));
  EXPECT_EQ(ReadFileBytes(dir.File("empty.bin")), "");
}

TEST(SimBootLoader, DamagedBlocksAreRefusedAndResent) {
  TempDir dir;
  std::string image = Pattern(256, 3);
  ModuleDriver d = Receiving(BootOptions(dir.File("fw.bin")));
  EXPECT_EQ(d.Send(Block(1, image.substr(0, 128), 1)), kNakByte);  // wrong CRC
  EXPECT_EQ(d.Send(Block(1, image.substr(0, 128))), kAckByte);
  // The file ends up equal to the 256-byte image, so the resent block 1 was acknowledged but
  // written once.
  EXPECT_EQ(d.Send(Block(1, image.substr(0, 128))), kAckByte);  // duplicate: acknowledged, not kept twice
  std::string badComplement = Block(2, image.substr(128));
  // Byte 2 is the complement of the block number.
  badComplement[2] = 0;
  EXPECT_EQ(d.Send(badComplement), kNakByte);
  // A block cut short is refused after a second of silence.
  EXPECT_EQ(d.Send(Block(2, image.substr(128)).substr(0, 60)), "");
  EXPECT_EQ(d.Advance(900 * kMillis), "");
  EXPECT_EQ(d.Advance(200 * kMillis), kNakByte);
  // Stray bytes instead of a block: purged, then refused.
  EXPECT_EQ(d.Send("\x7F\x7F garbage"), "");
  EXPECT_EQ(d.Advance(kSeconds), kNakByte);
  EXPECT_EQ(d.Send(Block(2, image.substr(128))), kAckByte);
  EXPECT_EQ(d.Send(std::string(1, kEot)), std::string(kTransferDone));
  EXPECT_EQ(ReadFileBytes(dir.File("fw.bin")), image);
}

TEST(SimBootLoader, NakFaultRefusesTheChosenBlockOnce) {
  TempDir dir;
  SimOptions options = BootOptions(dir.File("fw.bin"));
  // Block 2 is refused on its first arrival only; its resend is acknowledged.
  options.nakBlock = 2;
  std::string image = Pattern(384, 4);
  ModuleDriver d = Receiving(options);
  EXPECT_EQ(d.Send(Block(1, image.substr(0, 128))), kAckByte);
  EXPECT_EQ(d.Send(Block(2, image.substr(128, 128))), kNakByte);
  EXPECT_EQ(d.Send(Block(2, image.substr(128, 128))), kAckByte);
  EXPECT_EQ(d.Send(Block(3, image.substr(256, 128))), kAckByte);
  d.Send(std::string(1, kEot));
  EXPECT_EQ(ReadFileBytes(dir.File("fw.bin")), image);
}

TEST(SimBootLoader, LostSequenceCancelsAndTheMenuComesBack) {
  ModuleDriver d = Receiving(BootOptions());
  EXPECT_EQ(d.Send(Block(1, "a")), kAckByte);
  // Block 5 after block 1 breaks the sequence, which cancels the transfer instead of refusing the
  // block.
  EXPECT_EQ(d.Send(Block(5, "b")), kCancel);
  EXPECT_EQ(d.Send("F"), "");  // cancelled: nothing listens until the menu is back
  EXPECT_EQ(d.Advance(2 * kSeconds), std::string(kBootMenu));
  EXPECT_EQ(d.Send("F"), std::string(kUpdateQuestion));
}

TEST(SimBootLoader, TooManyErrorsInARowCancel) {
  ModuleDriver d = Receiving(BootOptions());
  std::string answers;
  for (int i = 0; i < 11; ++i) answers += d.Send(Block(1, "x", 1));
  // Ten refusals in a row are tolerated; the eleventh bad block cancels.
  EXPECT_EQ(answers, std::string(10, kNak) + kCancel);
}

TEST(SimBootLoader, ReceiverGivesUpWithoutASender) {
  SimOptions options = BootOptions();
  // With 100 ms between requests the receiver sends 60 'C' within the ten seconds, then gives up
  // and prints the menu.
  options.crcRequestIntervalMs = 100;
  ModuleDriver d(options);
  d.Send("F");
  d.Send("Y");
  std::string sent = d.Advance(10 * kSeconds);
  EXPECT_EQ(sent, std::string(60, 'C') + std::string(kBootMenu));
}

TEST(SimBootLoader, ImageThatCannotBeSavedIsNotReportedAsDone) {
  TempDir dir;
  ModuleDriver d = Receiving(BootOptions(dir.File("missing-folder/fw.bin")));
  EXPECT_EQ(d.Send(Block(1, "x")), kAckByte);
  // The image cannot be written into a folder that does not exist, so EOT is answered with a
  // cancel rather than the done reply.
  EXPECT_EQ(d.Send(std::string(1, kEot)), kCancel);
  EXPECT_EQ(d.Advance(2 * kSeconds), std::string(kBootMenu));
}

TEST(SimBootLoader, RestartCanEnterTheBootLoader) {
  SimOptions options;
  options.bootOnRestart = true;
  options.restartMs = 100;
  ModuleDriver d(options);
  // AT+Z is a command, so the configuration state is entered first.
  d.EnterConfiguration();
  d.Send("AT+Z\r\n");
  EXPECT_EQ(d.Advance(kSeconds), std::string(kBootMenu));
  EXPECT_EQ(d.Get().CurrentMode(), Mode::BootLoader);
  // After a restart from the boot loader the application runs.
  d.Send("R");
  d.Advance(kSeconds);
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Communication);
}

}  // namespace
}  // namespace dtu::sim::test
