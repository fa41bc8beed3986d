// The receive dispatcher's rules and the sequencer's walk through the list,
// with the reply timer and the progress bar.
#include <string>
#include <vector>

#include "EngineFixture.h"

namespace dtu::test {
namespace {

using Lines = std::vector<std::string>;

// Queries as the list holds them, each with its CR LF; kWkmod is what every advancing case must
// send next.
const std::string kE = "AT+E?\r\n";
const std::string kWkmod = "AT+WKMOD?\r\n";
const std::string kCmdpw = "AT+CMDPW?\r\n";

// How the dialogue rules took a block.
enum class Took { Reply, Error, Info };

TEST_F(EngineTest, DialogueRulesClassifyBlocks) {
  // Each case gives the received block, the text recorded as last sent, the outcome expected and
  // whether that block stops the reply timer.
  struct Case {
    std::string rx;
    std::string lastSent;
    Took took;
    bool timerStopped;
  };
  // The length 12 is given because construction from a char pointer would end the string at the
  // embedded NUL.
  const std::string nul("\r\n+E:O\0N\r\n\r\n", 12);
  const Case cases[] = {
      {Reply("E", "ON"), kE, Took::Reply, true},
      {"AT+E?\r\n" + Reply("E", "ON"), kE, Took::Reply, true},     // echo in front
      {"\r\n+E:ON\r\n\r\n", kE, Took::Reply, true},                  // start, separator and end
      {kOk, kE, Took::Reply, true},                                  // success alone
      {"xx" + kOk + "yy", kE, Took::Reply, true},                    // contained
      {"a+ok\r\n", "a", Took::Reply, true},
      {"zza+ok\r\nzz", "a", Took::Reply, true},
      {"a", "+++", Took::Reply, true},
      {"a", "a", Took::Reply, false},                                // equals the last text: timer runs on
      {"+ok\r\n", "a", Took::Reply, true},
      {nul, kE, Took::Reply, true},                                  // NUL bytes are bytes
      {"\r\n+ERR:2\r\n\r\n", kE, Took::Error, true},
      {"\r\n+ERR:1\r\n\r\n" + kOk, kE, Took::Error, true},          // error beats success
      {"AT+E?\r\n\r\n+ERR:6\r\n\r\n", kE, Took::Error, true},
      {kE, kE, Took::Info, false},                                   // echo only
      {"\r\n+WKMOD:NET", kE, Took::Info, true},                      // first half of a split reply
      {"\r\n+WKMOD\r\n\r\n", kE, Took::Info, true},                  // no separator
      {"\r\nok\r\n\r\n", kE, Took::Info, true},                      // case matters
      {"+err:1\r\n\r\n", kE, Took::Info, true},
      {"A", "+++", Took::Info, true},
      {"+ok", "a", Took::Info, true},                                // whole block only
      {"+ok\r\n\r\n", "a", Took::Info, true},
      {"aa", "+++", Took::Info, true},
      {"hello from the network", kE, Took::Info, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rx));
    // Each case starts alike: three entries, AT+E? sent from index 0 and the bar hidden.
    Load({kE, kWkmod, kCmdpw});
    form.rzpbWhile.SetVisible(false);
    sequencer.SendCurrentOrder();
    // Replaced after the send, so the rules compare the block against the case's own text.
    port.SetLastSentText(c.lastSent);
    // Snapshots, so each case measures only what its own block caused.
    const int starts = tmrRcv().Starts();
    const std::size_t sentBefore = port.Sent.size();
    const std::size_t logBefore = log.Lines.size();

    dispatcher.Dispatch(c.rx);

    const auto lines = LinesSince(logBefore);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].Text, c.rx);
    switch (c.took) {
      // Reply and Error both move the index from 0 to 1 and send kWkmod exactly once; Info logs
      // the block alone and sends nothing.
      case Took::Reply:
        EXPECT_EQ(lines[0].Kind, 'R');  // through HandleReply
        EXPECT_EQ(orders.OrderIndex, 1);
        ASSERT_EQ(port.Sent.size(), sentBefore + 1);
        EXPECT_EQ(port.Sent.back(), kWkmod);
        break;
      case Took::Error:
        EXPECT_EQ(lines[0].Kind, 'E');
        EXPECT_EQ(orders.OrderIndex, 1);  // skipped, the next one sent
        ASSERT_EQ(port.Sent.size(), sentBefore + 1);
        EXPECT_EQ(port.Sent.back(), kWkmod);
        EXPECT_FALSE(form.rzpbWhile.Visible());  // the bar is not touched
        break;
      case Took::Info:
        EXPECT_EQ(lines[0].Kind, 'I');
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_EQ(orders.OrderIndex, 0);
        EXPECT_EQ(port.Sent.size(), sentBefore);
        break;
    }
    // A stopped timer that the next send started again counts one more start.
    const bool sentNext = c.took != Took::Info;
    if (c.timerStopped) {
      EXPECT_EQ(tmrRcv().IsActive(), sentNext);
      EXPECT_EQ(tmrRcv().Starts(), starts + (sentNext ? 1 : 0));
    } else {
      EXPECT_TRUE(tmrRcv().IsActive());
      EXPECT_EQ(tmrRcv().Starts(), starts);
    }
    // Leaves the timer stopped before the next case loads.
    tmrRcv().Stop();
  }
}

TEST_F(EngineTest, OneEntryListEndsAtOnce) {
  scripts.StartVersionQuery();  // ScriptMode 0: nothing follows the version
  EXPECT_EQ(port.Sent, Lines{"AT+VER?\r\n"});
  // The reply to the only entry completes the run: the index stays 0, nothing more is sent, the
  // bar is hidden, info_DoOver is logged and the timer stops.
  dispatcher.Dispatch(Reply("VER", "V2.2.6"));
  EXPECT_EQ(orders.OrderIndex, 0);
  EXPECT_FALSE(form.rzpbWhile.Visible());
  EXPECT_EQ(log.Lines.back().Kind, 'I');
  EXPECT_EQ(log.Lines.back().Text, "info_DoOver");
  EXPECT_FALSE(tmrRcv().IsActive());
  EXPECT_EQ(port.Sent.size(), 1u);
}

TEST_F(EngineTest, ProgressBarCountsEachReplyAfterItArrived) {
  Load({kE, kWkmod, kCmdpw});
  sequencer.SendCurrentOrder();
  struct Step {
    bool visible;
    int done;
    int total;
  };
  // With three entries the total is two; after the reply to entry 0 the bar shows 0 done and after
  // entry 1 it shows 1, following the index of the entry just answered.
  const Step steps[] = {{true, 0, 2}, {true, 1, 2}};
  for (const Step& s : steps) {
    dispatcher.Dispatch(kOk);
    EXPECT_EQ(form.rzpbWhile.Visible(), s.visible);
    EXPECT_EQ(form.rzpbWhile.PartsComplete(), s.done);
    EXPECT_EQ(form.rzpbWhile.TotalParts(), s.total);
  }
  EXPECT_EQ(port.Sent, (Lines{kE, kWkmod, kCmdpw}));
  const std::size_t before = log.Lines.size();
  // The reply to the last entry hides the bar and ends the run with the index left at 2 and no
  // fourth send.
  dispatcher.Dispatch(kOk);
  EXPECT_FALSE(form.rzpbWhile.Visible());
  EXPECT_EQ(orders.OrderIndex, 2);
  EXPECT_EQ(LinesSince(before).back().Text, "info_DoOver");
  EXPECT_EQ(port.Sent.size(), 3u);
}

TEST_F(EngineTest, VersionReplyAppendingTheScriptShowsTheWholeTotalAtOnce) {
  // Wires the button to DoClick so that Click runs its handler.
  form.btnAskAll.OnClick = [this](TButton& b) { DoClick(b); };
  form.btnAskAll.Click();
  // The version reply appends the query script: 51 entries in all, a bar total of 50 (the count
  // minus one) shown at once with 0 done, and AT+E? sent as entry 1.
  dispatcher.Dispatch(Reply("VER", "V2.2.6"));
  EXPECT_EQ(orders.OrderCount(), 51);
  EXPECT_TRUE(form.rzpbWhile.Visible());
  EXPECT_EQ(form.rzpbWhile.TotalParts(), 50);
  EXPECT_EQ(form.rzpbWhile.PartsComplete(), 0);
  EXPECT_EQ(orders.OrderIndex, 1);
  EXPECT_EQ(port.Sent.back(), "AT+E?\r\n");
}

TEST_F(EngineTest, ErrorOnTheLastEntryEndsTheRunSilently) {
  Load({kE, kWkmod});
  sequencer.SendCurrentOrder();
  dispatcher.Dispatch(kOk);
  ASSERT_TRUE(form.rzpbWhile.Visible());
  const std::size_t before = log.Lines.size();
  // An error on the last entry moves the index to the count, so nothing is left to send; the run
  // ends without info_DoOver, the timer stops and the bar keeps 0 of 1.
  dispatcher.Dispatch("\r\n+ERR:4\r\n\r\n");
  EXPECT_EQ(orders.OrderIndex, 2);  // equal to the count
  EXPECT_EQ(port.Sent.size(), 2u);  // nothing more sent
  EXPECT_FALSE(tmrRcv().IsActive());
  for (const auto& line : LinesSince(before)) EXPECT_NE(line.Text, "info_DoOver");
  EXPECT_TRUE(form.rzpbWhile.Visible());  // keeps its last state
  EXPECT_EQ(form.rzpbWhile.PartsComplete(), 0);
  EXPECT_EQ(form.rzpbWhile.TotalParts(), 1);
  // A later answer past the end only completes.
  dispatcher.Dispatch(kOk);
  EXPECT_FALSE(form.rzpbWhile.Visible());
  EXPECT_EQ(log.Lines.back().Text, "info_DoOver");
  EXPECT_EQ(port.Sent.size(), 2u);
}

TEST_F(EngineTest, ReplyTimerIntervalAndStarts) {
  // Default interval of 1000 before any send.
  EXPECT_EQ(tmrRcv().Interval(), 1000);
  EXPECT_FALSE(tmrRcv().IsActive());
  Load({kE, kWkmod});
  sequencer.SendOrder(0);
  sequencer.SendOrder(1);  // already running: not restarted
  EXPECT_TRUE(tmrRcv().IsActive());
  EXPECT_EQ(tmrRcv().Starts(), 1);
  tmrRcv().Stop();
  // Indexes 2 and -1 lie outside the two-entry list, so nothing is sent and the stopped timer
  // stays stopped.
  sequencer.SendOrder(2);   // past the end: nothing sent, not started
  sequencer.SendOrder(-1);
  EXPECT_EQ(port.Sent, (Lines{kE, kWkmod}));
  EXPECT_FALSE(tmrRcv().IsActive());
}

TEST_F(EngineTest, ClosedPortStillStartsTheTimerAndTheTimeOutReportsAgain) {
  // The send starts the timer despite the closed port. The time-out inserts "+++" and "a" before
  // the version entry and resends "+++", which fails again, so info_ComNoOpen is logged twice.
  port.Open = false;
  scripts.StartVersionQuery();
  EXPECT_TRUE(tmrRcv().IsActive());
  tmrRcv().Fire();
  EXPECT_EQ(orders.Entries(), (Lines{"+++", "a", "AT+VER?\r\n"}));
  int errors = 0;
  for (const auto& line : log.Lines) errors += line.Kind == 'E' && line.Text == "info_ComNoOpen";
  EXPECT_EQ(errors, 2);
  EXPECT_FALSE(tmrRcv().IsActive());
}

TEST_F(EngineTest, TimeOutRecoversOnceThroughTheEntrySequence) {
  Load({kE, kWkmod, kCmdpw});
  sequencer.SendCurrentOrder();
  dispatcher.Dispatch(kOk);  // now waiting for WKMOD
  ASSERT_EQ(orders.OrderIndex, 1);
  // The time-out inserts the entry sequence before index 1, so index 1 now names "+++", which is
  // resent.
  tmrRcv().Fire();
  EXPECT_EQ(orders.Entries(), (Lines{kE, "+++", "a", kWkmod, kCmdpw}));
  EXPECT_EQ(orders.OrderIndex, 1);
  EXPECT_EQ(port.Sent.back(), "+++");
  EXPECT_FALSE(tmrRcv().IsActive());  // the resend is not guarded

  // The answers walk the inserted entries: "a" answers "+++", "+ok\r\n" answers "a" and WKMOD goes
  // out again; its NET value checks the network button and the CMDPW reply ends the run.
  dispatcher.Dispatch("a");
  EXPECT_EQ(port.Sent.back(), "a");
  dispatcher.Dispatch("+ok\r\n");
  EXPECT_EQ(port.Sent.back(), kWkmod);
  dispatcher.Dispatch(Reply("WKMOD", "NET"));
  EXPECT_TRUE(form.rbNetTran.Checked());
  dispatcher.Dispatch(Reply("CMDPW", "pw"));
  EXPECT_EQ(log.Lines.back().Text, "info_DoOver");
  EXPECT_EQ(port.Sent, (Lines{kE, kWkmod, "+++", "a", kWkmod, kCmdpw}));
}

TEST_F(EngineTest, TimeOutOnTheEntrySequenceItself) {
  struct Case {
    Lines list;
    std::int32_t index;
    Lines after;
    std::string resent;
  };
  // An unanswered "+++" at 0 is only resent; at index 1 ("a") just "+++" is added before it; a
  // plain first entry gets both. The index stays put and now names "+++".
  const Case cases[] = {
      {{"+++", "a", kE}, 0, {"+++", "a", kE}, "+++"},          // "+++" unanswered: sent once more
      {{"+++", "a", kE}, 1, {"+++", "+++", "a", kE}, "+++"},   // "a" unanswered: only "+++" added
      {{kE}, 0, {"+++", "a", kE}, "+++"},
  };
  for (const Case& c : cases) {
    Load(c.list, c.index);
    sequencer.SendCurrentOrder();
    port.Sent.clear();
    tmrRcv().Fire();
    EXPECT_EQ(orders.Entries(), c.after);
    EXPECT_EQ(orders.OrderIndex, c.index);
    EXPECT_EQ(port.Sent, Lines{c.resent});
    EXPECT_FALSE(tmrRcv().IsActive());
  }
}

TEST_F(EngineTest, TimeOutWithNothingInProgressSendsNothing) {
  Load({kE});
  sequencer.SendCurrentOrder();
  orders.ClearOrders();  // a button cleared the list while the timer ran
  port.Sent.clear();
  // A time-out with an empty list sends nothing and leaves the timer stopped.
  tmrRcv().Fire();
  EXPECT_TRUE(port.Sent.empty());
  EXPECT_EQ(orders.OrderCount(), 0);
  EXPECT_FALSE(tmrRcv().IsActive());
}

TEST_F(EngineTest, DirectSendersBypassTheListAndTheTimer) {
  Load({kE, kWkmod}, 1);
  // Direct senders frame AT+name and AT+name=value with CR LF, passing the value's commas and
  // spaces as they are, and touch neither the list, the index nor the timer.
  sequencer.SendAtCommand("CSQ");
  sequencer.SendAtSet("SMSEND", "8613800000000,hi, there");
  EXPECT_EQ(port.Sent, (Lines{"AT+CSQ\r\n", "AT+SMSEND=8613800000000,hi, there\r\n"}));
  EXPECT_EQ(orders.Entries(), (Lines{kE, kWkmod}));
  EXPECT_EQ(orders.OrderIndex, 1);
  EXPECT_FALSE(tmrRcv().IsActive());
}

TEST_F(EngineTest, UpgradeHandlerComesFirstAndMayDecline) {
  std::vector<std::string> offered;
  bool take = true;
  // The handler is offered each raw block before the dialogue; returning true consumes it.
  dispatcher.DispatchUpgradeBlock = [&](std::string_view rx) {
    offered.emplace_back(rx);
    return take;
  };
  Load({kE, kWkmod});
  sequencer.SendCurrentOrder();
  const std::size_t before = log.Lines.size();
  // Holds a NUL; DispatchReceived is given the length, so all 4 bytes reach the handler.
  const char block[] = {'\x06', '\0', '\r', '\n'};
  dispatcher.DispatchReceived(block, 4);
  EXPECT_EQ(offered, Lines{std::string(block, 4)});
  EXPECT_EQ(log.Lines.size(), before);  // taken: the dialogue never saw it
  EXPECT_TRUE(tmrRcv().IsActive());

  // Declining lets the dialogue take kOk as the reply to entry 0.
  take = false;
  dispatcher.Dispatch(kOk);
  EXPECT_EQ(offered.size(), 2u);
  EXPECT_EQ(orders.OrderIndex, 1);  // declined: the dialogue advanced

  // With no handler the dialogue takes the block directly, and the reply to the last entry ends
  // the run.
  dispatcher.DispatchUpgradeBlock = nullptr;
  dispatcher.Dispatch(kOk);
  EXPECT_EQ(log.Lines.back().Text, "info_DoOver");
}

// Single commands share the dispatcher: their answers advance a pending run.
TEST_F(EngineTest, RestartAnswerAdvancesAPendingQueryRun) {
  for (TButton* b : {&form.btnAskAll, &form.btnZ}) {
    b->OnClick = [this](TButton& s) { DoClick(s); };
  }
  form.btnAskAll.Click();
  dispatcher.Dispatch(Reply("VER", "V2.2.6"));
  ASSERT_EQ(orders.OrderIndex, 1);
  // AT+Z sets the script mode to ScriptNone but leaves the list and index, so its OK counts as the
  // reply to the pending entry and WKMOD is sent.
  form.btnZ.Click();
  EXPECT_EQ(engine.ScriptMode, ScriptNone);
  EXPECT_EQ(port.Sent.back(), "AT+Z\r\n");
  dispatcher.Dispatch(kOk);  // the answer to AT+Z
  EXPECT_EQ(orders.OrderIndex, 2);
  EXPECT_EQ(port.Sent.back(), "AT+WKMOD?\r\n");
}

}  // namespace
}  // namespace dtu::test
