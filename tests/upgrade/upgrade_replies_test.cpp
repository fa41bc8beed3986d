#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UpgradeTestImages.h"
#include "common/TempDir.h"
#include "support/TextHelpers.h"
#include "upgrade/BootLoaderTexts.h"

namespace dtu::test {
namespace {

const std::string Menu = "\r\n'F': update firmware\r\n'G': run application\r\n'R': restart module\r\n>";
const std::string Question = "F\r\nSure to update, 'Y' or 'N'\r\n>";
const std::string FinalReply("\x06\r\n>", 4);

struct Fixture {
  Fixture() {
    WriteFileBytes(dir.File("fw.bin"), ImageBytes(3 * 128 + 10));
    EXPECT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
  }
  TempDir dir;
  UpgradeHarness h;
};

TEST(UpgradeHandshake, AnswersMenuQuestionAndConfirmationInTurn) {
  Fixture f;
  UpgradeHarness& h = f.h;
  h.lastSent = "AT+VER?\r\n";

  // The menu inside a larger block (boot banner before it) is found.
  EXPECT_TRUE(h.upgrade->DispatchUpgradeBlock("Boot V1.2" + Menu));
  EXPECT_EQ(h.sentTexts, std::vector<std::string>{"F"});
  EXPECT_TRUE(h.log.Has(LogColour::Info, "Boot V1.2" + Menu));

  EXPECT_TRUE(h.upgrade->DispatchUpgradeBlock(Question));
  EXPECT_EQ(h.sentTexts, (std::vector<std::string>{"F", "Y"}));
  EXPECT_EQ(h.State(), TUpgradeState::UpIdle);
  EXPECT_FALSE(h.Timer().IsActive());

  EXPECT_TRUE(h.upgrade->DispatchUpgradeBlock("Y\r\n"));
  EXPECT_EQ(h.State(), TUpgradeState::UpAwaitStart);
  EXPECT_TRUE(h.Timer().IsActive());
  EXPECT_EQ(h.Timer().Interval(), 10);
  EXPECT_EQ(h.sentTexts.size(), 2u);
  EXPECT_TRUE(h.writes.empty());  // nothing goes out before the boot loader's 'C'
}

// The menu came twice (at power-on and when the port opened): the second one
// and the question to our "F" arrive in one block, which the question decides.
TEST(UpgradeHandshake, AQuestionSharingItsBlockWithARepeatedMenuIsAnswered) {
  Fixture f;
  UpgradeHarness& h = f.h;
  h.lastSent = "AT+VER?\r\n";
  EXPECT_TRUE(h.upgrade->DispatchUpgradeBlock(Menu));
  EXPECT_TRUE(h.upgrade->DispatchUpgradeBlock(Menu + Question));
  EXPECT_EQ(h.sentTexts, (std::vector<std::string>{"F", "Y"}));
}

TEST(UpgradeHandshake, BlocksThatMustNotBeAnswered) {
  struct Case {
    const char* name;
    std::string lastSent;
    std::string block;
  };
  const Case cases[] = {
      {"question without our F before it", "AT+VER?\r\n", Question},
      {"question after Y", "Y", Question},
      {"confirmation without our Y before it", "F", "Y\r\n"},
      {"confirmation inside a larger block", "Y", "Y\r\n>"},
      {"first half of the menu", "", Menu.substr(0, 30)},
      {"second half of the menu", "", Menu.substr(30)},
      {"menu in other case", "", "\r\n'f': UPDATE firmware\r\n'G': run application\r\n'R': restart module\r\n>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.h.lastSent = c.lastSent;
    EXPECT_FALSE(f.h.upgrade->DispatchUpgradeBlock(c.block));  // left to the AT dialogue
    EXPECT_TRUE(f.h.sentTexts.empty());
    EXPECT_EQ(f.h.State(), TUpgradeState::UpIdle);
    EXPECT_FALSE(f.h.Timer().IsActive());
    EXPECT_EQ(f.h.log.lines.size(), 4u);  // only the selection's lines
  }
}

TEST(UpgradeHandshake, MenuSplitOverTwoBlocksMidTransferIsNotAnsweredAndEndsTheUpgradeState) {
  Fixture f;
  f.h.upgrade->StartAwaitingTransfer();
  f.h.Feed("C");
  f.h.Tick();
  ASSERT_EQ(f.h.State(), TUpgradeState::UpAwaitAck);
  EXPECT_TRUE(f.h.upgrade->DispatchUpgradeBlock(Menu.substr(0, 40)));
  EXPECT_TRUE(f.h.sentTexts.empty());
  EXPECT_EQ(f.h.State(), TUpgradeState::UpIdle);
  EXPECT_FALSE(f.h.upgrade->DispatchUpgradeBlock(Menu.substr(40)));
  EXPECT_TRUE(f.h.sentTexts.empty());
}

TEST(UpgradeHandshake, WholeMenuMidTransferIsAnsweredAgainWithoutChangingTheState) {
  Fixture f;
  f.h.upgrade->StartAwaitingTransfer();
  f.h.Feed("C");
  f.h.Tick();
  ASSERT_EQ(f.h.State(), TUpgradeState::UpAwaitAck);
  EXPECT_TRUE(f.h.upgrade->DispatchUpgradeBlock(Menu));
  EXPECT_EQ(f.h.sentTexts, std::vector<std::string>{"F"});
  EXPECT_EQ(f.h.State(), TUpgradeState::UpAwaitAck);
}

TEST(UpgradeHandshake, ConfirmationFromAnyStateWaitsForANewStart) {
  Fixture f;
  f.h.upgrade->StartAwaitingTransfer();
  f.h.Feed("C");
  f.h.Tick();
  f.h.lastSent = "Y";
  EXPECT_TRUE(f.h.upgrade->DispatchUpgradeBlock("Y\r\n"));
  EXPECT_EQ(f.h.State(), TUpgradeState::UpAwaitStart);
  EXPECT_EQ(f.h.TickWrites(), "");
}

// Ways to bring a fresh harness into each state, with the image of the fixture.
using ReachState = std::function<void(UpgradeHarness&)>;
const ReachState ToAwaitStart = [](UpgradeHarness& h) { h.upgrade->StartAwaitingTransfer(); };
const ReachState ToSendNext = [](UpgradeHarness& h) {
  ToAwaitStart(h);
  h.Feed("C");
};
const ReachState ToAwaitAck = [](UpgradeHarness& h) {
  ToSendNext(h);
  h.Tick();
};
const ReachState ToAwaitFinish = [](UpgradeHarness& h) {
  ToAwaitAck(h);
  for (int i = 0; i < 4; ++i) {
    h.Feed("\x06");
    h.Tick();
  }
};

TEST(UpgradeReplies, StateTable) {
  struct Case {
    const char* name;
    ReachState setup;
    std::string reply;
    TUpgradeState after;
    std::string nextTick;  // what the following tick writes; "block" for a data block
  };
  const std::string block = "block";
  const Case cases[] = {
      {"ACK while awaiting start", ToAwaitStart, "\x06", TUpgradeState::UpAwaitStart, ""},
      {"ACK while about to send", ToSendNext, "\x06", TUpgradeState::UpSendNext, block},
      {"ACK after EOT alone", ToAwaitFinish, "\x06", TUpgradeState::UpAwaitFinish, ""},
      {"NAK while awaiting start", ToAwaitStart, "\x15", TUpgradeState::UpAwaitStart, ""},
      {"NAK while about to send", ToSendNext, "\x15", TUpgradeState::UpSendNext, block},
      {"other byte while awaiting ACK", ToAwaitAck, "x", TUpgradeState::UpAwaitAck, ""},
      {"CAN is not handled", ToAwaitAck, "\x18", TUpgradeState::UpAwaitAck, ""},
      {"four other bytes", ToAwaitAck, "\x06\r\n<", TUpgradeState::UpAwaitAck, ""},
      {"four other bytes after EOT", ToAwaitFinish, "OK\r\n", TUpgradeState::UpAwaitFinish, ""},
      {"empty block", ToAwaitAck, "", TUpgradeState::UpIdle, ""},
      {"two bytes", ToAwaitAck, "\x06\x06", TUpgradeState::UpIdle, ""},
      {"rest of a split final reply", ToAwaitFinish, "\r\n>", TUpgradeState::UpIdle, ""},
      {"five bytes", ToAwaitFinish, "\x06\r\n>\r", TUpgradeState::UpIdle, ""},
      {"a block's worth", ToSendNext, std::string(133, '\x06'), TUpgradeState::UpIdle, ""},
      {"text while awaiting start", ToAwaitStart, "+ok\r\n", TUpgradeState::UpIdle, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.setup(f.h);
    const bool timerWasActive = f.h.Timer().IsActive();
    const bool barWasVisible = f.h.progressVisible;
    EXPECT_TRUE(f.h.upgrade->DispatchUpgradeBlock(c.reply));
    EXPECT_EQ(f.h.State(), c.after);
    // None of these finishes anything: no message, the timer, bar and image as they were.
    EXPECT_EQ(f.h.Timer().IsActive(), timerWasActive);
    EXPECT_EQ(f.h.progressVisible, barWasVisible);
    EXPECT_TRUE(f.h.upgrade->HasImage());
    EXPECT_FALSE(f.h.log.Has(LogColour::Info, "Firmware upgrade success"));
    const std::string written = f.h.TickWrites();
    if (c.nextTick == block) {
      ASSERT_EQ(written.size(), 133u);
    } else {
      EXPECT_EQ(written, c.nextTick);
    }
  }
}

TEST(UpgradeReplies, CWithoutAnImageKeepsWaiting) {
  UpgradeHarness h;
  h.upgrade->StartAwaitingTransfer();
  h.Feed("C");
  EXPECT_TRUE(h.log.Has(LogColour::Info, "info_ModuleRTS"));
  EXPECT_TRUE(h.log.Has(LogColour::Error, "info_AbsentFwFlie"));
  EXPECT_EQ(h.State(), TUpgradeState::UpAwaitStart);
  EXPECT_EQ(h.TickWrites(), "");
  EXPECT_FALSE(h.progressVisible);
}

TEST(UpgradeReplies, RepliesWhileIdleAreLeftAlone) {
  Fixture f;
  for (const std::string& reply : {std::string("C"), std::string("\x06"), FinalReply}) {
    EXPECT_FALSE(f.h.upgrade->DispatchUpgradeBlock(reply));
    f.h.upgrade->HandleUpgradeReply(reply);  // called directly, too
  }
  EXPECT_EQ(f.h.State(), TUpgradeState::UpIdle);
  EXPECT_FALSE(f.h.progressVisible);
  EXPECT_TRUE(f.h.writes.empty());
  EXPECT_FALSE(f.h.log.Has(LogColour::Info, "Firmware upgrade success"));
}

// The boot loader acknowledges EOT at once and prints CR LF '>' after
// writing its flash; with a short read gap the pieces come apart.
TEST(UpgradeReplies, FinalReplyInPiecesWithinTheGatheringTimeFinishes) {
  const std::vector<std::vector<std::string>> splits = {
      {"\x06", "\r\n>"},
      {"\x06\r", "\n>"},
      {"\x06\r\n", ">"},
      {"\x06", "\r", "\n", ">"},
      {"\x06", FinalReply},  // a lone ACK, then the whole reply
  };
  for (const auto& pieces : splits) {
    SCOPED_TRACE(TextToHex(pieces.front(), "") + " then " + std::to_string(pieces.size() - 1) + " more");
    Fixture f;
    ToAwaitFinish(f.h);
    ASSERT_EQ(f.h.State(), TUpgradeState::UpAwaitFinish);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      EXPECT_EQ(f.h.FeedWrites(pieces[i]), "");
      EXPECT_EQ(f.h.State(), TUpgradeState::UpAwaitFinish);
      EXPECT_TRUE(f.h.GatherTimer().IsActive());
      EXPECT_EQ(f.h.GatherTimer().Interval(), 200);
    }
    EXPECT_EQ(f.h.FeedWrites(pieces.back()), "R");
    EXPECT_EQ(f.h.State(), TUpgradeState::UpIdle);
    EXPECT_FALSE(f.h.GatherTimer().IsActive());
    EXPECT_FALSE(f.h.Timer().IsActive());
    EXPECT_FALSE(f.h.progressVisible);
    EXPECT_FALSE(f.h.upgrade->HasImage());
    EXPECT_TRUE(f.h.log.Has(LogColour::Info, "Firmware upgrade success"));
    EXPECT_EQ(f.h.log.lines.back().second, FinalReply);  // the four bytes, as one reply
    EXPECT_EQ(f.h.log.Count(LogColour::Error), 0);
  }
}

TEST(UpgradeReplies, PiecesThatDoNotMakeTheFinalReplyKeepTheirMeaning) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool timeout;            // the gathering time runs out after the pieces
    std::string later;       // fed after that
    TUpgradeState after;
    std::string written;     // what the upgrade wrote in answer
  };
  // A reply this side cannot place ends the transfer, and the module is told
  // with CAN CAN; not when that reply was the module's own CAN CAN.
  const Case cases[] = {
      {"lone ACK, time up: ignored as before", {"\x06"}, true, "", TUpgradeState::UpAwaitFinish, ""},
      {"lone ACK, time up, then the rest: a 3-byte reply", {"\x06"}, true, "\r\n>", TUpgradeState::UpIdle,
       "\x18\x18"},
      {"ACK CR, time up: a 2-byte reply", {"\x06\r"}, true, "", TUpgradeState::UpIdle, ""},
      {"ACK, then NAK: EOT again at once", {"\x06", "\x15"}, false, "", TUpgradeState::UpAwaitFinish, "\x04"},
      {"ACK, then CAN CAN", {"\x06", "\x18\x18"}, false, "", TUpgradeState::UpIdle, ""},
      {"ACK CR LF, then '<'", {"\x06\r\n", "<"}, false, "", TUpgradeState::UpIdle, "\x18\x18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ToAwaitFinish(f.h);
    std::string written;
    for (const auto& piece : c.pieces) written += f.h.FeedWrites(piece);
    if (c.timeout) f.h.GatherTimer().Fire();
    if (!c.later.empty()) written += f.h.FeedWrites(c.later);
    EXPECT_EQ(f.h.State(), c.after);
    EXPECT_EQ(written, c.written);
    EXPECT_FALSE(f.h.GatherTimer().IsActive());
    EXPECT_FALSE(f.h.log.Has(LogColour::Info, "Firmware upgrade success"));
    EXPECT_TRUE(f.h.upgrade->HasImage());
  }
}

// dtuctl's rules: the ACK of EOT says the image arrived whole, and the
// prompt after it is only waited for, up to the reply time-out.
TEST(UpgradeReplies, WithTheAckOfEotFinishingThePromptIsAwaitedNotRequired) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool timeout;       // the wait for the prompt runs out after the pieces
    std::string shown;  // the reply as logged
  };
  const Case cases[] = {
      {"the whole reply at once", {FinalReply}, false, FinalReply},
      {"the prompt late, within the wait", {"\x06", "\r\n", ">"}, false, FinalReply},
      {"no prompt within the wait", {"\x06"}, true, "\x06"},
      {"part of the prompt within the wait", {"\x06\r"}, true, "\x06\r"},
      {"something else after the ACK", {"\x06", "\r\nBoot"}, false, "\x06\r\nBoot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.h.upgrade->SetFinalReplyRules(5000, true);
    ToAwaitFinish(f.h);
    std::string written;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      if (i > 0) {
        EXPECT_TRUE(f.h.GatherTimer().IsActive());
        EXPECT_EQ(f.h.GatherTimer().Interval(), 5000);
      }
      written += f.h.FeedWrites(c.pieces[i]);
    }
    if (c.timeout) {
      EXPECT_EQ(f.h.State(), TUpgradeState::UpAwaitFinish);
      ASSERT_TRUE(f.h.GatherTimer().IsActive());
      f.h.GatherTimer().Fire();
    }
    EXPECT_EQ(f.h.State(), TUpgradeState::UpIdle);
    EXPECT_EQ(written + (c.timeout ? f.h.writes.back() : ""), "R");
    EXPECT_TRUE(f.h.log.Has(LogColour::Info, "Firmware upgrade success"));
    EXPECT_EQ(f.h.log.lines.back().second, c.shown);
    EXPECT_EQ(f.h.log.Count(LogColour::Error), 0);
    EXPECT_FALSE(f.h.GatherTimer().IsActive());
  }
  // A NAK of EOT is no ACK: EOT again, as ever.
  Fixture f;
  f.h.upgrade->SetFinalReplyRules(5000, true);
  ToAwaitFinish(f.h);
  EXPECT_EQ(f.h.FeedWrites("\x15"), "\x04");
  EXPECT_EQ(f.h.State(), TUpgradeState::UpAwaitFinish);
}

TEST(UpgradeReplies, PortClosedMidTransferStallsAndANewHandshakeRecovers) {
  Fixture f;
  UpgradeHarness& h = f.h;
  ToAwaitAck(h);
  h.portOpen = false;  // the write of block 2 goes nowhere
  h.Feed("\x06");
  EXPECT_EQ(h.State(), TUpgradeState::UpSendNext);  // left to the tick
  h.Tick();
  EXPECT_EQ(h.State(), TUpgradeState::UpAwaitAck);
  for (int i = 0; i < 50; ++i) h.Tick();
  EXPECT_EQ(h.writes.size(), 1u);
  EXPECT_EQ(h.State(), TUpgradeState::UpAwaitAck);

  // Port open again and the module re-powered into its boot loader.
  h.portOpen = true;
  h.Feed(Menu);
  h.Feed(Question);
  h.Feed("Y\r\n");
  EXPECT_EQ(h.State(), TUpgradeState::UpAwaitStart);
  XModemReceiverModel rx;
  RunTransfer(h, rx);
  EXPECT_EQ(rx.received, PaddedImage(ImageBytes(3 * 128 + 10)));
  EXPECT_EQ(h.State(), TUpgradeState::UpIdle);
}

}  // namespace
}  // namespace dtu::test
