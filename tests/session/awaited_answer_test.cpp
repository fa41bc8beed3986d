// Matching what came on the line to the line that was sent, and the
// dispatcher that waits for it: stray text and half replies are waited past,
// and the reply timer keeps running for them.
#include <string>

#include "EngineFixture.h"
#include "session/AwaitedAnswer.h"

namespace dtu::test {
namespace {

TEST(AwaitedAnswer, TellsAnswerFromEverythingElse) {
  struct Case {
    std::string gathered;
    std::string sent;
    TAnswerKind kind;
    std::size_t start;
  };
  const std::string ver = "AT+VER?\r\n";
  const std::string wkmod = "AT+WKMOD?\r\n";
  const std::string set = "AT+STMSG=line 7\r\n";
  const Case cases[] = {
      {"a", "+++", TAnswerKind::Answer, 0},
      {"\r\nline 7\r\na", "+++", TAnswerKind::Answer, 10},  // a start-up message in front
      {"\r\nline 7\r\n", "+++", TAnswerKind::Pending, 0},
      {"A", "+++", TAnswerKind::Pending, 0},
      {"data", "+++", TAnswerKind::Pending, 0},  // ends in "a" but not on its own line
      {"a+ok\r\n", "+++", TAnswerKind::Answer, 0},
      {"+ok\r\n", "a", TAnswerKind::Answer, 0},
      {"a+ok\r\n", "a", TAnswerKind::Answer, 0},
      {"a", "a", TAnswerKind::Pending, 0},  // the echo alone
      {"\r\nline 7\r\n", "a", TAnswerKind::Pending, 0},
      {"\r\n+VER:V2.2.6\r\n\r\nOK\r\n\r\n", ver, TAnswerKind::Answer, 0},
      {"AT+VER?\r\n\r\n+HDVER:2.1.0\r\n\r\nOK\r\n\r\n", ver, TAnswerKind::Answer, 9},
      {"V2.2.6\r\n\r\nOK\r\n\r\n", ver, TAnswerKind::Pending, 0},  // no "+VER:" line
      {"AT+WKMOD?\r\n", wkmod, TAnswerKind::Pending, 0},        // the echo, the rest still to come
      {"AT+WKMOD?\r\n\r\n+WKMOD:NET\r\n", wkmod, TAnswerKind::Pending, 0},
      {"AT+WKMOD?\r\n\r\n+wkmod:NET\r\n\r\nOK\r\n\r\n", wkmod, TAnswerKind::Answer, 11},
      {"\r\n+SOCKA:TCP,h,1\r\n\r\nOK\r\n\r\n", wkmod, TAnswerKind::Pending, 0},  // another command's reply
      {"\r\nOK\r\n\r\n", wkmod, TAnswerKind::Pending, 0},  // success alone answers no query
      {"\r\n+ERR:6\r\n\r\n", wkmod, TAnswerKind::Error, 0},
      {"\r\n+ERR:6", wkmod, TAnswerKind::Pending, 0},  // its code not ended yet
      {"\r\nOK\r\n\r\n", set, TAnswerKind::Answer, 0},
      {"AT+STMSG=line 7\r\n", set, TAnswerKind::Pending, 0},
      {"line 7\r\n\r\nOK\r\n\r\n", set, TAnswerKind::Answer, 8},
      {"\r\n+CSQ:23,99\r\n\r\nOK\r\n\r\n", "AT+CSQ\r\n", TAnswerKind::Answer, 0},
      {"anything", "hello", TAnswerKind::Unknown, 0},  // free text has no known answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.gathered) + " for " + ::testing::PrintToString(c.sent));
    const TAwaitedAnswer answer = FindAwaitedAnswer(c.gathered, c.sent);
    EXPECT_EQ(answer.Kind, c.kind);
    if (c.kind == TAnswerKind::Answer || c.kind == TAnswerKind::Error) {
      EXPECT_EQ(answer.Start, c.start);
    }
  }
}

class MatchedDispatchTest : public EngineTest {
 protected:
  MatchedDispatchTest() { dispatcher.MatchAnswers = true; }
};

// A start-up message between "+++" and its "a" neither ends the wait nor
// stops the reply timer; the "a" that follows moves the run on.
TEST_F(MatchedDispatchTest, StrayTextKeepsTheReplyTimerRunning) {
  Load({"+++", "a"});
  sequencer.SendCurrentOrder();
  ASSERT_TRUE(tmrRcv().IsActive());

  dispatcher.Dispatch("\r\nline 7\r\n");
  EXPECT_TRUE(tmrRcv().IsActive());
  EXPECT_EQ(orders.OrderIndex, 0);
  EXPECT_EQ(dispatcher.Unanswered(), "\r\nline 7\r\n");
  EXPECT_TRUE(Logged('I', "\r\nline 7\r\n"));

  dispatcher.Dispatch("a");
  EXPECT_EQ(orders.OrderIndex, 1);
  EXPECT_EQ(port.Sent.back(), "a");
  EXPECT_TRUE(dispatcher.Unanswered().empty());
}

// Stray text followed by silence: the time-out's recovery runs.
TEST_F(MatchedDispatchTest, StrayTextThenSilenceEndsInTheRecovery) {
  Load({"AT+WKMOD?\r\n"});
  sequencer.SendCurrentOrder();
  dispatcher.Dispatch("\r\n+SOCKA:TCP,h,1\r\n\r\nOK\r\n\r\n");  // a late answer to something else
  ASSERT_TRUE(tmrRcv().IsActive());
  tmrRcv().Fire();
  EXPECT_EQ(port.Sent.back(), "+++");
}

// A reply split anywhere is joined; its value is stored whole, also with
// more "+" in it than a lone block may carry.
TEST_F(MatchedDispatchTest, SplitRepliesAreJoinedAndStored) {
  const std::string url = "/api?q=a+b+c+d+e";
  const std::string whole = "AT+HTPURL?\r\n\r\n+HTPURL:" + url + "\r\n\r\nOK\r\n\r\n";
  // Cut anywhere before the value's end is complete.
  const std::size_t complete = whole.find("\r\n\r\n", whole.find(':')) + 4;
  for (std::size_t cut = 1; cut < complete; ++cut) {
    SCOPED_TRACE(cut);
    form.edtHTPURL.SetText("");
    Load({"AT+HTPURL?\r\n", "AT+E?\r\n"});
    sequencer.SendCurrentOrder();
    dispatcher.Dispatch(whole.substr(0, cut));
    EXPECT_EQ(orders.OrderIndex, 0);
    dispatcher.Dispatch(whole.substr(cut));
    EXPECT_EQ(orders.OrderIndex, 1);
    EXPECT_EQ(form.edtHTPURL.Text(), url);
  }
}

// Text gathered for one line is not carried over to the next one sent, also
// when the same text goes out again.
TEST_F(MatchedDispatchTest, WhatCameBeforeASendDoesNotCount) {
  Load({"+++", "a"});
  sequencer.SendCurrentOrder();
  dispatcher.Dispatch("\r\n+o");
  sequencer.SendCurrentOrder();  // "+++" again
  EXPECT_TRUE(dispatcher.Unanswered().empty());
  dispatcher.Dispatch("k\r\n");  // with the text before it an answer to "a", not to "+++"
  EXPECT_EQ(orders.OrderIndex, 0);
  EXPECT_EQ(dispatcher.Unanswered(), "k\r\n");
}

TEST_F(MatchedDispatchTest, AnErrorAnswerSkipsTheEntryAsTheWindowDoes) {
  Load({"AT+WKMOD?\r\n", "AT+E?\r\n"});
  sequencer.SendCurrentOrder();
  dispatcher.Dispatch("AT+WKMOD?\r\n\r\n+ERR");
  EXPECT_EQ(orders.OrderIndex, 0);
  dispatcher.Dispatch(":6\r\n\r\n");
  EXPECT_EQ(orders.OrderIndex, 1);
  EXPECT_EQ(port.Sent.back(), "AT+E?\r\n");
  EXPECT_TRUE(Logged('E', "\r\n+ERR:6\r\n\r\n"));
}

}  // namespace
}  // namespace dtu::test
