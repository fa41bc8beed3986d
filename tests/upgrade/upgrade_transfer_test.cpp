#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UpgradeTestImages.h"
#include "common/TempDir.h"

namespace dtu::test {
namespace {

// An image on disk, selected, and the boot loader's confirmation received.
struct ReadyUpgrade {
  explicit ReadyUpgrade(const std::string& bytes) : image(bytes) {
    WriteFileBytes(dir.File("fw.bin"), image);
    EXPECT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
    h.upgrade->StartAwaitingTransfer();
  }
  TempDir dir;
  std::string image;
  UpgradeHarness h;
};

TEST(UpgradeTransfer, ImagesOfEverySizeArriveWholeWithPadding) {
  for (const std::size_t size : {0u, 1u, 128u, 256u, 300u, 40000u}) {
    SCOPED_TRACE("image size " + std::to_string(size));
    ReadyUpgrade u(ImageBytes(size, static_cast<unsigned>(size)));
    XModemReceiverModel rx;
    RunTransfer(u.h, rx);

    const std::size_t blocks = (size + 127) / 128;
    EXPECT_EQ(rx.received, PaddedImage(u.image));
    EXPECT_EQ(rx.numbers.size(), blocks);
    for (std::size_t i = 0; i < rx.numbers.size(); ++i) ASSERT_EQ(rx.numbers[i], (i + 1) % 256) << i;
    EXPECT_EQ(rx.eots, 1);
    EXPECT_EQ(rx.badBlocks + rx.duplicates + rx.outOfSequence, 0);

    // Progress: total floor(size/128)+1, position 0 at the start, then each block's count.
    EXPECT_EQ(u.h.progressTotal, static_cast<int>(size / 128 + 1));
    ASSERT_EQ(u.h.positions.size(), blocks + 1);
    for (std::size_t i = 0; i < u.h.positions.size(); ++i) EXPECT_EQ(u.h.positions[i], static_cast<int>(i));

    // Finished: idle, timer stopped, bar hidden, image released, "R" last.
    EXPECT_EQ(u.h.State(), TUpgradeState::UpIdle);
    EXPECT_FALSE(u.h.Timer().IsActive());
    EXPECT_FALSE(u.h.progressVisible);
    EXPECT_FALSE(u.h.upgrade->HasImage());
    EXPECT_EQ(u.h.upgrade->BlockNumber(), 0);
    EXPECT_EQ(u.h.upgrade->BlocksSent(), 0);
    ASSERT_FALSE(u.h.writes.empty());
    EXPECT_EQ(u.h.writes.back(), "R");
    EXPECT_TRUE(u.h.log.Has(LogColour::Info, "Firmware upgrade success"));
    EXPECT_EQ(u.h.log.Count(LogColour::Error), 0);
  }
}

TEST(UpgradeTransfer, EmptyImageSendsEotOnTheFirstTick) {
  ReadyUpgrade u("");
  u.h.Feed("C");
  EXPECT_EQ(u.h.TickWrites(), "\x04");
  EXPECT_EQ(u.h.State(), TUpgradeState::UpAwaitFinish);
  EXPECT_EQ(u.h.progressTotal, 1);
}

TEST(UpgradeTransfer, ThreeHundredBlocksWrapTheNumberPast255) {
  ReadyUpgrade u(ImageBytes(300 * 128, 3));
  XModemReceiverModel rx;
  RunTransfer(u.h, rx);
  ASSERT_EQ(rx.numbers.size(), 300u);
  EXPECT_EQ(rx.numbers[253], 254);
  EXPECT_EQ(rx.numbers[254], 255);
  EXPECT_EQ(rx.numbers[255], 0);
  EXPECT_EQ(rx.numbers[256], 1);
  EXPECT_EQ(rx.numbers[299], 44);
  EXPECT_EQ(rx.received, u.image);
  EXPECT_EQ(u.h.positions.back(), 300);  // the bar counts on past the number's wrap
}

// Sends blocks and answers ACK until block `n` has been written; returns that write.
// The first block waits for a tick; each ACK sends the next one at once.
std::string SendUpToBlock(UpgradeHarness& h, int n) {
  h.Feed("C");
  EXPECT_EQ(h.writes.size(), 0u) << "nothing before the tick";
  std::string block = h.TickWrites();
  for (int i = 1; i < n; ++i) block = h.FeedWrites("\x06");
  return block;
}

TEST(UpgradeTransfer, NakRepeatsTheSameBlockThenAckMovesOn) {
  ReadyUpgrade u(ImageBytes(7 * 128 - 5, 5));
  const std::string block5 = SendUpToBlock(u.h, 5);
  ASSERT_EQ(block5.size(), 133u);
  EXPECT_EQ(static_cast<std::uint8_t>(block5[1]), 5);
  EXPECT_EQ(block5.substr(3, 128), u.image.substr(4 * 128, 128));

  for (int repeat = 0; repeat < 3; ++repeat) {
    EXPECT_EQ(u.h.FeedWrites("\x15"), block5);
    EXPECT_EQ(u.h.State(), TUpgradeState::UpAwaitAck);
    EXPECT_EQ(u.h.TickWrites(), "") << "sent once, not again on the tick";
    EXPECT_EQ(u.h.upgrade->BlocksSent(), 5);
    EXPECT_EQ(u.h.positions.back(), 5);
  }
  const std::string block6 = u.h.FeedWrites("\x06");
  ASSERT_EQ(block6.size(), 133u);
  EXPECT_EQ(static_cast<std::uint8_t>(block6[1]), 6);
  EXPECT_EQ(block6.substr(3, 128), u.image.substr(5 * 128, 128));
}

TEST(UpgradeTransfer, NakAfterEotSendsEotAgain) {
  ReadyUpgrade u(ImageBytes(100, 6));
  SendUpToBlock(u.h, 1);
  EXPECT_EQ(u.h.FeedWrites("\x06"), "\x04");
  EXPECT_EQ(u.h.FeedWrites("\x15"), "\x04");
  EXPECT_EQ(u.h.State(), TUpgradeState::UpAwaitFinish);
  EXPECT_EQ(u.h.TickWrites(), "");
  u.h.Feed(std::string("\x06\r\n>", 4));
  EXPECT_EQ(u.h.State(), TUpgradeState::UpIdle);
  EXPECT_TRUE(u.h.log.Has(LogColour::Info, "Firmware upgrade success"));
}

// A boot loader that NAKs the same thing again and again refuses it: the
// repeats would only flood the line.
TEST(UpgradeTransfer, TenNaksInARowEndTheTransferWithCancel) {
  struct Case {
    int blocks;           // acknowledged before the NAKs come
    std::string refused;  // what is sent again and again
    std::string message;
  };
  const Case cases[] = {
      {0, "block 1", "Firmware upgrade failed: the boot loader refused block 1"},
      {4, "block 5", "Firmware upgrade failed: the boot loader refused block 5"},
      {7, "EOT", "Firmware upgrade failed: the boot loader refused the end of the transfer (EOT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    ReadyUpgrade u(ImageBytes(7 * 128, 9));
    std::string sent = SendUpToBlock(u.h, 1);
    for (int i = 0; i < c.blocks; ++i) sent = u.h.FeedWrites("\x06");
    ASSERT_EQ(sent.size(), c.refused == "EOT" ? 1u : 133u);
    // Nine NAKs, then the ACK of the repeat: NAKs that are not all in a row do not count together.
    for (int i = 1; i < TFirmwareUpgrade::MaxNaksInRow; ++i) ASSERT_EQ(u.h.FeedWrites("\x15"), sent);
    if (c.refused != "EOT") {
      const std::string next = u.h.FeedWrites("\x06");
      ASSERT_EQ(next.size(), next == "\x04" ? 1u : 133u);
      for (int i = 1; i < TFirmwareUpgrade::MaxNaksInRow; ++i) ASSERT_EQ(u.h.FeedWrites("\x15"), next);
      // Back to the refused one: a fresh transfer.
      u.h.Feed("C");
      sent = u.h.TickWrites();
      for (int i = 0; i < c.blocks; ++i) sent = u.h.FeedWrites("\x06");
      for (int i = 1; i < TFirmwareUpgrade::MaxNaksInRow; ++i) ASSERT_EQ(u.h.FeedWrites("\x15"), sent);
    }
    EXPECT_EQ(u.h.log.Count(LogColour::Error), 0);
    EXPECT_EQ(u.h.FeedWrites("\x15"), "\x18\x18");
    EXPECT_EQ(u.h.State(), TUpgradeState::UpIdle);
    EXPECT_FALSE(u.h.Timer().IsActive());
    EXPECT_FALSE(u.h.progressVisible);
    EXPECT_TRUE(u.h.log.Has(LogColour::Error, c.message));
    EXPECT_EQ(u.h.log.Count(LogColour::Error), 1);
    EXPECT_EQ(u.h.TickWrites(), "");
    EXPECT_EQ(u.h.FeedWrites("\x15"), "") << "nothing more once refused";
  }
}

TEST(UpgradeTransfer, SecondCRestartsAtBlockOneFromTheStartOfTheImage) {
  ReadyUpgrade u(ImageBytes(5 * 128, 7));
  const std::string block3 = SendUpToBlock(u.h, 3);
  EXPECT_EQ(static_cast<std::uint8_t>(block3[1]), 3);
  u.h.positions.clear();

  // The boot loader starts over: the receiver's view begins afresh too.
  XModemReceiverModel rx;
  RunTransfer(u.h, rx);
  EXPECT_EQ(rx.received, u.image);
  EXPECT_EQ(rx.numbers.front(), 1);
  EXPECT_EQ(u.h.positions.front(), 0);
  EXPECT_EQ(u.h.positions.at(1), 1);
  EXPECT_EQ(u.h.State(), TUpgradeState::UpIdle);
}

TEST(UpgradeTransfer, ElapsedSecondsSurviveTheTickCountWrapping) {
  ReadyUpgrade u(ImageBytes(10, 8));
  u.h.tick = 0xFFFFF000u;  // 4096 ms before the wrap
  SendUpToBlock(u.h, 1);
  u.h.Feed("\x06");
  u.h.TickWrites();
  u.h.tick = 0x00001000u + 3800;  // 4.096 + 4.096 + 3.8 = 11.992 s later, truncated to 11
  u.h.Feed(std::string("\x06\r\n>", 4));
  EXPECT_TRUE(u.h.log.Has(LogColour::Info, "Used time (s): 11"));
  // The order of the closing lines.
  const auto& lines = u.h.log.lines;
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4].second, "Firmware upgrade success");
  EXPECT_EQ(lines[lines.size() - 3].second, "Used time (s): 11");
  EXPECT_EQ(lines[lines.size() - 2].second, std::string(31, '-'));
  EXPECT_EQ(lines[lines.size() - 1].second, std::string("\x06\r\n>", 4));
}

TEST(UpgradeTransfer, RestartOptionDecidesTheSingleR) {
  for (const bool restart : {false, true}) {
    ReadyUpgrade u(ImageBytes(10, 9));
    u.h.restart = restart;
    XModemReceiverModel rx;
    RunTransfer(u.h, rx);
    ASSERT_EQ(u.h.State(), TUpgradeState::UpIdle);
    // One block, one EOT, and the "R" only when asked for.
    ASSERT_EQ(u.h.writes.size(), restart ? 3u : 2u);
    EXPECT_EQ(u.h.writes[1], "\x04");
    if (restart) {
      EXPECT_EQ(u.h.writes[2], "R");
    }
    EXPECT_TRUE(u.h.sentTexts.empty());  // never through SendText
  }
}

TEST(UpgradeTransfer, DataStreamLogsEveryByteInHex) {
  ReadyUpgrade u(std::string("\x01\x1A", 2));
  u.h.showStream = true;
  XModemReceiverModel rx;
  RunTransfer(u.h, rx);

  std::vector<std::string> sent, received;
  for (const auto& [colour, text] : u.h.log.lines) {
    if (colour == LogColour::Sent) sent.push_back(text);
    if (colour == LogColour::Received) received.push_back(text);
  }
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0], "[ Send ]:");
  ASSERT_EQ(sent[1].size(), 266u);
  EXPECT_EQ(sent[1].substr(0, 10), "0101FE011A");
  EXPECT_EQ(sent[1].find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(sent[2], "[ Send ]:");
  EXPECT_EQ(sent[3], "04");
  EXPECT_EQ(sent[4], "[ Send ]:");
  EXPECT_EQ(sent[5], "52");
  // 'C', the ACK of the block, the final reply.
  const std::vector<std::string> expected = {"[ Rcv ]:", "43", "[ Rcv ]:", "06", "[ Rcv ]:", "060D0A3E"};
  EXPECT_EQ(received, expected);
}

// A reply whose answer cannot be handed to the port leaves it to the tick,
// which sends the very same bytes; nothing is logged or counted twice.
TEST(UpgradeTransfer, FailedHandOverOnAReplyIsLeftToTheTick) {
  struct Case {
    const char* name;
    int acks;           // ACKs before the reply that fails
    std::string reply;
    int number;         // block number then sent; 0 for EOT
  };
  const Case cases[] = {
      {"ACK: the next block", 1, "\x06", 3},
      {"NAK: the same block", 1, "\x15", 2},
      {"ACK of the last block: EOT", 2, "\x06", 0},
      {"NAK after EOT: EOT again", 3, "\x15", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadyUpgrade u(ImageBytes(3 * 128 - 20, 12));
    u.h.showStream = true;
    SendUpToBlock(u.h, 1);
    for (int i = 0; i < c.acks; ++i) u.h.Feed("\x06");
    const std::size_t writes = u.h.writes.size();
    const std::size_t positions = u.h.positions.size();
    const std::size_t lines = u.h.log.lines.size();

    u.h.portOpen = false;
    u.h.Feed(c.reply);
    EXPECT_EQ(u.h.writes.size(), writes);
    EXPECT_EQ(u.h.State(), TUpgradeState::UpSendNext);
    EXPECT_EQ(u.h.positions.size(), positions);
    EXPECT_EQ(u.h.log.lines.size(), lines + 2) << "only the reply's own stream lines";

    u.h.portOpen = true;
    const std::string sent = u.h.TickWrites();
    if (c.number == 0) {
      EXPECT_EQ(sent, "\x04");
      EXPECT_EQ(u.h.State(), TUpgradeState::UpAwaitFinish);
    } else {
      ASSERT_EQ(sent.size(), 133u);
      EXPECT_EQ(static_cast<std::uint8_t>(sent[1]), c.number);
      EXPECT_EQ(sent.substr(3, 128), PaddedImage(u.image).substr((c.number - 1) * 128, 128));
      EXPECT_EQ(u.h.State(), TUpgradeState::UpAwaitAck);
      EXPECT_EQ(u.h.positions.back(), c.number);
    }
    EXPECT_EQ(u.h.log.lines.size(), lines + 4) << "the stream lines of one send";
    EXPECT_EQ(u.h.TickWrites(), "");
  }
}

// The port runs its transfer settings exactly while a transfer can run: an
// upgrade under way with an image to send; every way out gives them back.
TEST(UpgradeTransfer, TransferLineIsOnWhileATransferCanRunAndOffOnEveryWayOut) {
  using Step = std::function<void(ReadyUpgrade&)>;
  struct Case {
    const char* name;
    Step end;
  };
  const Case cases[] = {
      {"completed", [](ReadyUpgrade& u) { XModemReceiverModel rx; RunTransfer(u.h, rx); }},
      {"final reply before EOT", [](ReadyUpgrade& u) { u.h.Feed(std::string("\x06\r\n>", 4)); }},
      {"reply of another length", [](ReadyUpgrade& u) { u.h.Feed("+ok\r\n"); }},
      {"image released", [](ReadyUpgrade& u) { u.h.upgrade->ReleaseImage(); }},
      {"image unreadable", [](ReadyUpgrade& u) { WriteFileBytes(u.dir.File("fw.bin"), "changed"); u.h.Feed("\x06"); }},
      {"destroyed", [](ReadyUpgrade& u) { u.h.upgrade.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadyUpgrade u(ImageBytes(1000, 14));
    EXPECT_EQ(u.h.transferLine, std::vector<bool>{true}) << "on with the confirmation";
    SendUpToBlock(u.h, 2);
    c.end(u);
    EXPECT_EQ(u.h.transferLine, (std::vector<bool>{true, false}));
  }

  // Waiting for the boot loader without an image: off until one is chosen.
  TempDir dir;
  UpgradeHarness h;
  h.upgrade->StartAwaitingTransfer();
  EXPECT_TRUE(h.transferLine.empty());
  WriteFileBytes(dir.File("fw.bin"), "image");
  ASSERT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
  EXPECT_EQ(h.transferLine, std::vector<bool>{true});
}

}  // namespace
}  // namespace dtu::test
