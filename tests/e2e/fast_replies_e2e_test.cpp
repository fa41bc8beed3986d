// Fast replies end to end: the tool's core queries every parameter of a
// dtusim module and restarts it, once with the read interval's framing
// (FastReplies off) and once with fast replies, for each of the module's
// faults. The same blocks reach the dispatcher when both runs leave the same
// dialog lines, in the same colours and order, and the same values.
//
// Both runs must meet a module that behaves the same, on a loaded machine
// too. A late module can only widen a gap it leaves inside an answer, and a
// late module or receive thread can only close a gap up; so every gap meant
// to stay inside the read interval is a small part of it, and every gap meant
// to end a block is many read intervals long (and well short of the reply
// timer), never a few tens of milliseconds either side.
#include <cstdint>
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

// A fresh module with `simArgs`, seeded over its terminal, then the tool,
// with the read interval `readIntervalMs` (0: the one of its baud rate, 60 ms):
// query all, then the restart button until the start-up message is shown.
Outcome QueryAndRestart(const Lines& simArgs, const Lines& seed, int readIntervalMs, bool fastReplies) {
  Outcome outcome;
  SimSession module(simArgs);
  if (!module.Ok()) return outcome;
  // Either confirmation ("+ok" or, with --a-plus-ok, "a+ok").
  simpeer::Escape(module.Fd(), kWaitMs);
  module.Ask("a", "ok\r\n");
  for (const std::string& line : Lines{"AT+STMSG=" + kStartMessage + "\r\n"} + seed) module.AskLine(line);
  module.CloseTerminal();

  ToolSession tool;
  tool.core.CommControl().Line.FastReplies = fastReplies;
  if (!tool.Open(module.Process().Path())) return outcome;
  EXPECT_EQ(tool.core.cm1().FastReplies(), fastReplies);
  if (readIntervalMs > 0) tool.core.cm1().SetReadIntervalTimeout(static_cast<std::uint32_t>(readIntervalMs));
  // The reply timer stays at the 5 s the port's opening gave it: it must
  // fire at the silence only, never at a reply a busy machine handed on late.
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
    int readIntervalMs;  // 0: 60 ms
    bool heartTmRead;    // whether the query gets the seeded HEARTTM
  };
  const Lines seed = {"AT+SOCKBEN=ON\r\n", "AT+SOCKB=TCP,b.example,7001\r\n", "AT+HEARTTM=45\r\n"};
  const Case cases[] = {
      {"echo joined to each reply", {}, seed, 0, true},
      {"no echo, replies after 20 ms", {"--latency", "20"}, seed + Lines{"AT+E=OFF\r\n"}, 0, true},
      // 20 ms inside 500 ms; the start-up message 3 s after the restart's OK
      // stays a block of its own.
      {"replies split by 20 ms", {"--split-replies", "20", "--restart-ms", "3000"}, seed, 500, true},
      // 2 s against 60 ms, and well short of the reply timer's 5 s.
      // Without echo: an echo joined to a first half would carry a CR LF CR LF
      // and pass for a whole reply, and the run would go on under the second.
      {"replies split beyond the read interval: values lost",
       {"--split-replies", "2000"},
       seed + Lines{"AT+E=OFF\r\n"},
       0,
       false},
      // The garbage goes out in a write of its own just before the reply.
      {"garbage before every reply",
       {"--garbage", "12", "--seed", "7", "--restart-ms", "3000"},
       seed,
       500,
       true},
      {"an +ERR: answer, and a silence recovered with +++ and a+ok",
       {"--err", "SOCKB", "--silent", "SOCKBTO:1", "--a-plus-ok"},
       seed,
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome strict = QueryAndRestart(c.simArgs, c.seed, c.readIntervalMs, false);
    const Outcome fast = QueryAndRestart(c.simArgs, c.seed, c.readIntervalMs, true);
    ASSERT_TRUE(strict.completed);
    ASSERT_TRUE(fast.completed);
    // The module did what the case says: the values came, or were lost.
    EXPECT_EQ(strict.heartTm == "45", c.heartTmRead) << strict.heartTm;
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
