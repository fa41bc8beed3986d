// Fast replies end to end: the tool's core queries every parameter of a
// dtusim module and restarts it, once with the read interval's framing
// (FastReplies off) and once with fast replies, for each of the module's
// faults. The same blocks reach the dispatcher when both runs leave the same
// dialog lines, in the same colours and order, and the same values.
#include <string>
#include <utility>
#include <vector>

#include "ToolSession.h"

namespace dtu::sim::test {
namespace {

using Lines = std::vector<std::string>;
using Dialog = std::vector<std::pair<TLineColour, std::string>>;

const std::string kStartMessage = "line 7";

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Outcome {
  bool completed = false;
  Dialog dialog;
  Lines orders;
  std::string sockB, sockBTo, heartTm;
};

// A fresh module with `simArgs`, seeded over its terminal, then the tool:
// query all, then the restart button until the start-up message is shown.
Outcome QueryAndRestart(const Lines& simArgs, const Lines& seed, bool fastReplies) {
  Outcome outcome;
  SimSession module(simArgs);
  if (!module.Ok()) return outcome;
  // Either confirmation ("+ok" or, with --a-plus-ok, "a+ok").
  module.Ask("+++", "a");
  module.Ask("a", "ok\r\n");
  for (const std::string& line : Lines{"AT+STMSG=" + kStartMessage + "\r\n"} + seed) module.AskLine(line);
  module.CloseTerminal();

  ToolSession tool;
  tool.core.CommControl().Toolbar.FastReplies = fastReplies;
  if (!tool.Open(module.Process().Path())) return outcome;
  EXPECT_EQ(tool.core.cm1().FastReplies(), fastReplies);
  // Time-outs are part of some faults; a short reply timer keeps them quick.
  tool.core.Sequencer().tmrRcv().SetInterval(1500);
  TFrm_Main& f = tool.form;
  f.btnAskAll.Click();
  if (!tool.RunUntilCompleted(0, 90000)) return outcome;
  const std::size_t before = tool.core.DialogLog().edtDialog().Lines().size();
  f.btnZ.Click();
  outcome.completed = tool.RunUntil([&] {
    const auto& lines = tool.core.DialogLog().edtDialog().Lines();
    for (std::size_t i = before; i < lines.size(); ++i)
      if (lines[i].text.find(kStartMessage) != std::string::npos) return true;
    return false;
  });
  for (const TDialogLine& line : tool.core.DialogLog().edtDialog().Lines()) {
    outcome.dialog.emplace_back(line.colour, line.text);
  }
  outcome.orders = tool.core.Orders().Entries();
  outcome.sockB = f.cbbProtocolB.Text() + "," + f.edtAddrB.Text() + "," + f.edtPortB.Text();
  outcome.sockBTo = f.edtSockBTo.Text();
  outcome.heartTm = f.edtHeartTm.Text();
  return outcome;
}

TEST(FastRepliesEndToEnd, EveryFaultGivesTheDialogueOfTheReadInterval) {
  struct Case {
    const char* name;
    Lines simArgs;
    Lines seed;
  };
  const Lines seed = {"AT+SOCKBEN=ON\r\n", "AT+SOCKB=TCP,b.example,7001\r\n", "AT+HEARTTM=45\r\n"};
  const Case cases[] = {
      {"echo joined to each reply", {}, seed},
      {"no echo, replies after 20 ms", {"--latency", "20"}, seed + Lines{"AT+E=OFF\r\n"}},
      {"replies split by 20 ms", {"--split-replies", "20"}, seed},
      // Without echo: an echo joined to a first half would carry a CR LF CR LF
      // and pass for a whole reply, and the run would go on under the second.
      {"replies split beyond the read interval: values lost",
       {"--split-replies", "150"},
       seed + Lines{"AT+E=OFF\r\n"}},
      {"garbage before every reply", {"--garbage", "12", "--seed", "7"}, seed},
      {"an +ERR: answer, and a silence recovered with +++ and a+ok",
       {"--err", "SOCKB", "--silent", "SOCKBTO:1", "--a-plus-ok"},
       seed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome strict = QueryAndRestart(c.simArgs, c.seed, false);
    const Outcome fast = QueryAndRestart(c.simArgs, c.seed, true);
    ASSERT_TRUE(strict.completed);
    ASSERT_TRUE(fast.completed);
    EXPECT_EQ(fast.orders, strict.orders);
    EXPECT_EQ(fast.sockB, strict.sockB);
    EXPECT_EQ(fast.sockBTo, strict.sockBTo);
    EXPECT_EQ(fast.heartTm, strict.heartTm);
    ASSERT_EQ(fast.dialog.size(), strict.dialog.size());
    for (std::size_t i = 0; i < fast.dialog.size(); ++i) {
      EXPECT_EQ(fast.dialog[i], strict.dialog[i]) << "dialog line " << i;
    }
  }
}

}  // namespace
}  // namespace dtu::sim::test
