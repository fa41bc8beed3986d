// The guard time before "+++": the sequencer's entry waits for the line's
// silence, its reply timer starts when it goes out, and nothing follows it
// until the module answers.
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "session/LineGuard.h"

namespace dtu::test {
namespace {

using Lines = std::vector<std::string>;

// The engine's port with the guard behind it, as the link wires them.
class GuardedEngineTest : public EngineTest {
 protected:
  GuardedEngineTest() {
    guard.SetGuardMs(200);
    sequencer.Guard = &guard;
    port.OnSent = [this] { guard.NoteSent(); };
  }
  ~GuardedEngineTest() override { sequencer.Guard = nullptr; }

  ManualTimer& silence() { return *timers.Timers().back(); }

  TLineGuard guard{timers};
};

TEST_F(GuardedEngineTest, AnEntryPlusRightAfterAReplyWaitsForTheSilenceAndNothingFollowsItUntilTheAnswer) {
  Load({"AT+E?\r\n", "+++", "a", "AT+Z\r\n"});
  sequencer.SendCurrentOrder();
  ASSERT_TRUE(silence().IsActive());
  EXPECT_EQ(silence().Interval(), 200);
  dispatcher.Dispatch(Reply("E", "ON"));
  EXPECT_EQ(port.Sent, (Lines{"AT+E?\r\n"})) << "\"+++\" went out within the guard time";
  EXPECT_FALSE(tmrRcv().IsActive()) << "the reply timer runs before \"+++\" went out";
  EXPECT_TRUE(guard.Holding());

  silence().Fire();
  EXPECT_EQ(port.Sent, (Lines{"AT+E?\r\n", "+++"}));
  EXPECT_TRUE(tmrRcv().IsActive());
  // Silence until the module answers; then the run goes on.
  silence().Fire();
  EXPECT_EQ(port.Sent.size(), 2u);
  dispatcher.Dispatch("a");
  EXPECT_EQ(port.Sent, (Lines{"AT+E?\r\n", "+++", "a"}));
}

TEST_F(GuardedEngineTest, AQuietLineOrAPortJustOpenedSendsItAtOnce) {
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  const std::vector<Case> cases = {
      {"nothing sent yet", [] {}},
      {"silent for the guard time", [this] {
         port.SendText("AT\r\n");
         silence().Fire();
       }},
      {"the port opened again", [this] {
         port.SendText("AT\r\n");
         guard.Reset();
       }},
      {"no guard time", [this] {
         port.SendText("AT\r\n");
         guard.SetGuardMs(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guard.SetGuardMs(200);
    guard.Reset();
    c.before();
    port.Sent.clear();
    Load({"+++", "a"});
    sequencer.SendCurrentOrder();
    EXPECT_EQ(port.Sent, (Lines{"+++"}));
    EXPECT_TRUE(tmrRcv().IsActive());
    tmrRcv().Stop();
  }
}

TEST_F(GuardedEngineTest, AHeldEntryIsDroppedWhenTheRunMovesOnAndARecoveryIsGuardedToo) {
  // A run cleared meanwhile sends nothing.
  Load({"AT+E?\r\n", "+++"});
  sequencer.SendCurrentOrder();
  dispatcher.Dispatch(Reply("E", "ON"));
  orders.ClearOrders();
  silence().Fire();
  EXPECT_EQ(port.Sent, (Lines{"AT+E?\r\n"}));

  // The recovery of a line just sent: "+++" after the silence, unguarded
  // by the reply timer as before.
  port.Sent.clear();
  Load({"AT+E?\r\n"});
  sequencer.SendCurrentOrder();
  tmrRcv().Fire();
  EXPECT_EQ(port.Sent, (Lines{"AT+E?\r\n"}));
  silence().Fire();
  EXPECT_EQ(port.Sent, (Lines{"AT+E?\r\n", "+++"}));
  EXPECT_FALSE(tmrRcv().IsActive());
}

}  // namespace
}  // namespace dtu::test
