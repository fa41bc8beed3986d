// The command engine end to end: the tool's core with the real serial
// component on dtusim's pseudo-terminal, the buttons and the console pressed
// as a user would, the module's store and transcript checked afterwards.
#include <string>
#include <vector>

#include "ToolSession.h"
#include "session/Scripts.h"
#include "support/Gbk.h"
#include "support/TextHelpers.h"
#include "form/FormMapper.h"
#include "form/StoreOps.h"

namespace dtu::sim::test {
namespace {

using Lines = std::vector<std::string>;

// The text passed through Gbk contains characters beyond ASCII, so setting and querying the start
// message checks that multibyte bytes survive the round trip.
const std::string kStartMessage = Gbk("模块已上线，欢迎使用");

// Starts dtusim with `args` and takes it into the configuration state with
// the given set lines, over its terminal, before the tool opens it.
class SeededModule {
 public:
  // The session member is built before this body runs; if dtusim did not start, started_ stays
  // false and nothing is seeded.
  SeededModule(const std::vector<std::string>& args, const Lines& setLines) : session_(args) {
    if (!session_.Ok()) return;
    started_ = true;
    session_.EnterConfiguration();
    for (const std::string& line : setLines) {
      const std::string answer = session_.AskLine(line);
      // A failed set line is kept with its answer, so the test can print the first one.
      if (!answer.ends_with("\r\nOK\r\n\r\n")) failures_.push_back(line + " -> " + answer);
    }
    // Closing only the terminal leaves dtusim running in the configuration state, with its
    // pseudo-terminal free for the tool to open.
    session_.CloseTerminal();
  }
  bool Ok() const { return started_; }
  const Lines& Failures() const { return failures_; }
  const std::string& Path() { return session_.Process().Path(); }

 private:
  SimSession session_;
  bool started_ = false;
  Lines failures_;
};

// The value the module holds for `name`, asked over a fresh terminal.
std::string ModuleValue(SimSession& probe, const std::string& name) {
  // Example: an answer holding "\r\n+SOCKBTO:5\r\n\r\nOK\r\n\r\n", perhaps after an echo, yields
  // "5".
  const std::string answer = probe.AskLine("AT+" + name + "?\r\n");
  const std::string head = "\r\n+" + name + ":";
  const std::size_t at = answer.find(head);  // behind the echo, if any
  // The whole answer is kept behind "? " so a mismatch shows what came back.
  if (at == std::string::npos) return "? " + answer;
  const std::size_t end = answer.find("\r\n\r\n", at + head.size());
  return answer.substr(at + head.size(), end - at - head.size());
}

// Builds the run the tool should send for asking everything: a VER query followed by whatever
// QueueQueryScript queues for TCmd::IMEI.
Lines ExpectedQueryRun() {
  TOrderList list;
  list.AddQuery(TCmd::VER);
  QueueQueryScript(list, TCmd::IMEI);
  return list.Entries();
}

TEST(EngineEndToEnd, QueryAllFillsEveryControlWithTheModulesValues) {
  dtu::test::TempDir dir;
  SeededModule module({"--transcript", dir.File("t.txt")},
                      {"AT+WKMOD=NET\r\n", "AT+STMSG=" + kStartMessage + "\r\n", "AT+CMDPW=pw-e2e\r\n",
                       "AT+SOCKA=UDP,a.example,7000\r\n", "AT+SOCKBEN=ON\r\n", "AT+SOCKB=TCP,b.example,7001\r\n",
                       "AT+SOCKBSL=SHORT\r\n", "AT+SOCKBTO=9\r\n", "AT+SOCKIND=ON\r\n", "AT+HEARTDT=70696E67\r\n",
                       "AT+HEARTTM=45\r\n", "AT+HEARTSND=COM\r\n", "AT+REGEN=ON\r\n", "AT+REGTP=CLOUD\r\n",
                       "AT+CLOUD=dev42,pw42\r\n", "AT+REGSND=DATA\r\n", "AT+REGDT=414243\r\n", "AT+REGID=rid-9\r\n",
                       "AT+UART=9600,8,1,EVEN,NFC\r\n", "AT+UARTFT=100\r\n", "AT+UARTFL=2048\r\n",
                       "AT+HTPTP=GET\r\n", "AT+HTPURL=/p?x=1\r\n", "AT+HTPSV=h.example,8080\r\n", "AT+HTPTO=20\r\n",
                       "AT+HTPHD=X-K: v\r\n", "AT+HTPFLT=OFF\r\n", "AT+APN=CMIOT,u,p\r\n", "AT+RFCEN=ON\r\n",
                       "AT+ID=udc-5\r\n"});
  ASSERT_TRUE(module.Ok());
  ASSERT_TRUE(module.Failures().empty()) << module.Failures().front();

  ToolSession tool;
  ASSERT_TRUE(tool.Open(module.Path())) << tool.DialogText();
  // The receive timer holds 5000 ms right after the port opens.
  EXPECT_EQ(tool.core.Sequencer().tmrRcv().Interval(), 5000);
  TFrm_Main& f = tool.form;
  std::vector<int> totals;
  int largestDone = 0;
  // On each progress notification, records every change of the total and the highest completed
  // count.
  f.rzpbWhile.Subscribe([&](TAspect aspect) {
    if (aspect != TAspect::Progress) return;
    if (totals.empty() || totals.back() != f.rzpbWhile.TotalParts()) totals.push_back(f.rzpbWhile.TotalParts());
    largestDone = std::max(largestDone, f.rzpbWhile.PartsComplete());
  });

  f.btnAskAll.Click();
  ASSERT_TRUE(tool.RunUntilCompleted(0)) << tool.DialogText();

  EXPECT_EQ(tool.core.Orders().Entries(), ExpectedQueryRun());
  // A single total means the bar was sized for the whole script once instead of growing.
  EXPECT_EQ(totals, std::vector<int>{50});  // shown with the whole script at once
  EXPECT_EQ(largestDone, 49);
  EXPECT_FALSE(f.rzpbWhile.Visible());
  EXPECT_EQ(tool.CountLines(TLineColour::Error), 0) << tool.DialogText();
  EXPECT_EQ(tool.core.Form().Family().HardwareSign, THdVerSign::HdKind3);
  EXPECT_EQ(tool.core.Form().Family().IdentityCmd, TCmd::IMEI);

  EXPECT_TRUE(f.rbNetTran.Checked());
  EXPECT_EQ(f.lbledtStMsg.Text(), kStartMessage);
  EXPECT_EQ(f.lbledtCmdPw.Text(), "pw-e2e");
  // The password's reply (and its echo) reach the field, not the dialog pane.
  EXPECT_EQ(tool.DialogText().find("pw-e2e"), std::string::npos) << tool.DialogText();
  EXPECT_NE(tool.DialogText().find("+CMDPW:***"), std::string::npos) << tool.DialogText();
  EXPECT_EQ(f.lbledtApn.Text(), "CMIOT,u,p");
  EXPECT_TRUE(f.rzchckbxRFC.Checked());
  EXPECT_TRUE(f.rzchckbxE.Checked());
  // Sockets.
  EXPECT_TRUE(f.rzchckbxSktA.Checked());
  EXPECT_EQ(f.cbbProtocolA.Text(), "UDP");
  EXPECT_EQ(f.edtAddrA.Text(), "a.example");
  EXPECT_EQ(f.edtPortA.Text(), "7000");
  EXPECT_EQ(f.cbbASL.ItemIndex(), 1);
  EXPECT_TRUE(f.rzchckbxSktB.Checked());
  EXPECT_EQ(f.cbbProtocolB.Text(), "TCP");
  EXPECT_EQ(f.edtAddrB.Text(), "b.example");
  EXPECT_EQ(f.edtPortB.Text(), "7001");
  // Index 0 is SHORT here, matching the seeded SOCKBSL=SHORT; the set test's index 0 likewise
  // produces SOCKASL=SHORT.
  EXPECT_EQ(f.cbbBSL.ItemIndex(), 0);
  EXPECT_EQ(f.edtSockBTo.Text(), "9");
  EXPECT_FALSE(f.rzchckbxSktC.Checked());
  EXPECT_FALSE(f.rzchckbxSktD.Checked());
  EXPECT_TRUE(f.rzchckbxSOCKIND.Checked());
  // Heartbeat and registration.
  EXPECT_TRUE(f.rzchckbxHeartEn.Checked());
  EXPECT_TRUE(f.rzchckbxHeartDtHex.Checked());
  EXPECT_EQ(f.edtHeartDt.Text(), "70696E67");
  EXPECT_EQ(f.edtHeartTm.Text(), "45");
  EXPECT_EQ(f.cbbHeartSnd.ItemIndex(), 1);
  EXPECT_TRUE(f.rzchckbxRegEn.Checked());
  // CLOUD registration puts the seeded cloud identity into the data combo and its password into
  // edtCloudPa.
  EXPECT_EQ(f.cbbRegTp.ItemIndex(), 3);
  EXPECT_EQ(f.cbbRegDt.ItemIndex(), 3);
  EXPECT_EQ(f.cbbRegDt.Text(), "dev42");
  EXPECT_EQ(f.edtCloudPa.Text(), "pw42");
  EXPECT_EQ(f.cbbRegSnd.ItemIndex(), 1);
  EXPECT_EQ(f.RegDataSlot(0), "89860117851054123456");
  EXPECT_EQ(f.RegDataSlot(1), "868323021234567");
  EXPECT_EQ(f.RegDataSlot(2), "rid-9");
  EXPECT_EQ(f.RegDataSlot(4), "414243");
  EXPECT_TRUE(f.rzchckbxRegDtHex.Checked());
  EXPECT_EQ(f.edtUdcId.Text(), "udc-5");
  // Serial line and HTTP.
  EXPECT_EQ(SettingsFromForm(f)[TCmd::UART], "9600,8,1,EVEN,NFC");
  EXPECT_EQ(f.cbbFlow.Text(), "NFC");
  EXPECT_EQ(f.edtUARTFT.Text(), "100");
  EXPECT_EQ(f.edtUARTFL.Text(), "2048");
  EXPECT_EQ(f.cbbHTPTP.Text(), "GET");
  EXPECT_EQ(f.edtHTPURL.Text(), "/p?x=1");
  EXPECT_EQ(f.edtHTPSVIP.Text(), "h.example");
  EXPECT_EQ(f.edtHTPSVPort.Text(), "8080");
  EXPECT_EQ(f.edtHtpTo.Text(), "20");
  EXPECT_EQ(f.edtHTPHD.Text(), "X-K: v");
  EXPECT_FALSE(f.rzchckbxHtpFlt.Checked());

  // Each line went out once, in order, one reply at a time.
  std::string received;
  // RX chunks are the bytes the module received; the seeding lines come first, so the tool's run
  // must form the tail.
  for (const TranscriptChunk& chunk : ReadTranscript(dir.File("t.txt"))) {
    if (chunk.direction == "RX") received += chunk.bytes;
  }
  std::string run;
  for (const std::string& line : ExpectedQueryRun()) run += line;
  EXPECT_TRUE(received.ends_with(run));
}

TEST(EngineEndToEnd, SetAllInNetModeLeavesExactlyTheScriptsValuesInTheModule) {
  dtu::test::TempDir dir;
  // The probe starts dtusim without entering the configuration state and frees the terminal at
  // once; it is kept to read the store afterwards.
  SimSession probe({"--transcript", dir.File("t.txt")});
  ASSERT_TRUE(probe.Ok());
  probe.CloseTerminal();

  ToolSession tool;
  ASSERT_TRUE(tool.Open(probe.Process().Path())) << tool.DialogText();
  TFrm_Main& f = tool.form;
  // The module starts in the communication state: enter the configuration state first.
  f.btnPPPA.Click();
  ASSERT_TRUE(tool.RunUntilCompleted(0)) << tool.DialogText();

  ApplyWorkMode(f, "NET");
  f.cbbProtocolA.UserSelect(0);
  f.edtAddrA.SetText("a.example");
  f.edtPortA.SetText("6001");
  f.cbbASL.SetItemIndex(0);
  f.edtSockATo.SetText("7");
  f.rzchckbxSktB.SetChecked(true);
  f.cbbProtocolB.UserSelect(1);
  f.edtAddrB.SetText("b.example");
  f.edtPortB.SetText("6002");
  f.rzchckbxSktC.SetChecked(false);
  f.rzchckbxSktD.SetChecked(false);
  f.rzchckbxSOCKIND.SetChecked(true);
  f.rzchckbxHeartEn.SetChecked(true);
  f.rzchckbxHeartDtHex.SetChecked(false);
  f.edtHeartDt.SetText("ping");  // plain text, sent as hex digits
  f.edtHeartTm.SetText("40");
  f.cbbHeartSnd.SetItemIndex(1);
  f.rzchckbxRegEn.SetChecked(true);
  // Index 4 goes out as REGTP=USER, and slot 4's "abc", with hex off, goes out as hex digits in
  // AT+REGDT.
  f.cbbRegTp.UserSelect(4);
  f.rzchckbxRegDtHex.SetChecked(false);
  f.SetRegDataSlot(4, "abc");
  f.cbbRegSnd.SetItemIndex(1);
  f.cbbBaud.SetItemIndex(9);  // 57600
  f.cbbP.SetItemIndex(1);     // ODD
  f.edtUARTFT.SetText("200");
  f.rzchckbxMore.SetChecked(true);
  f.lbledtStMsg.SetText(kStartMessage);
  f.lbledtCmdPw.SetText("new-pw");
  f.lbledtApn.SetText("CMNET,,");
  f.rzchckbxRFC.SetChecked(true);

  // Turning the hex mirror on fills the hex pane, so the masking can be checked there too.
  tool.core.DialogLog().SetHexMirrorOn(true);

  // Entering the configuration state already logged a completion, so only a newer one ends the
  // wait.
  const int before = tool.Completions();
  f.btnSetAll.Click();
  ASSERT_TRUE(tool.RunUntilCompleted(before)) << tool.DialogText();
  EXPECT_EQ(tool.CountLines(TLineColour::Error), 0) << tool.DialogText();
  // The module gets the password (below); the panes show its line masked.
  EXPECT_EQ(tool.CountLines(TLineColour::Sent, "AT+CMDPW=***\r\n"), 1) << tool.DialogText();
  EXPECT_EQ(tool.DialogText().find("new-pw"), std::string::npos) << tool.DialogText();
  std::string hexPane;
  for (const TDialogLine& line : tool.core.DialogLog().edtDialogHex().Lines()) hexPane += line.text + "\n";
  // The hex pane uses the same space-separated form that TextToHex builds.
  EXPECT_NE(hexPane.find(TextToHex("AT+CMDPW=***", " ")), std::string::npos) << hexPane;
  EXPECT_EQ(hexPane.find(TextToHex("new-pw", " ")), std::string::npos) << hexPane;

  const Lines run = tool.core.Orders().Entries();
  ASSERT_EQ(run.front(), "AT+VER?\r\n");
  const Lines expectedSets = {
      "AT+WKMOD=NET\r\n", "AT+SOCKAEN=ON\r\n", "AT+SOCKA=TCP,a.example,6001\r\n", "AT+SOCKASL=SHORT\r\n",
      "AT+SOCKATO=7\r\n", "AT+SOCKBEN=ON\r\n", "AT+SOCKB=UDP,b.example,6002\r\n", "AT+SOCKBSL=LONG\r\n",
      "AT+SOCKBTO=5\r\n", "AT+SOCKCEN=OFF\r\n", "AT+SOCKDEN=OFF\r\n", "AT+HEARTEN=ON\r\n", "AT+HEARTTM=40\r\n",
      "AT+HEARTDT=70696E67\r\n", "AT+HEARTSND=COM\r\n", "AT+REGEN=ON\r\n", "AT+REGSND=DATA\r\n",
      "AT+REGTP=USER\r\n", "AT+REGDT=616263\r\n", "AT+SOCKIND=ON\r\n", "AT+UART=57600,8,1,ODD,NFC\r\n",
      "AT+UARTFT=200\r\n", "AT+UARTFL=1024\r\n", "AT+RFCEN=ON\r\n", "AT+E=ON\r\n", "AT+CMDPW=new-pw\r\n",
      "AT+STMSG=" + kStartMessage + "\r\n", "AT+APN=CMNET,,\r\n"};
  // Every line after the leading version query, in order; values not set above are sent as the
  // form's current contents.
  EXPECT_EQ(Lines(run.begin() + 1, run.end()), expectedSets);

  // The transcript, line by line from the version query on: exactly the run.
  std::string received;
  for (const TranscriptChunk& chunk : ReadTranscript(dir.File("t.txt"))) {
    if (chunk.direction == "RX") received += chunk.bytes;
  }
  // The last AT+VER? marks where the set run began, leaving earlier traffic out.
  const std::size_t from = received.rfind("AT+VER?\r\n");
  ASSERT_NE(from, std::string::npos);
  Lines receivedLines;
  for (std::size_t at = from; at < received.size();) {
    const std::size_t end = received.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << received.substr(at);
    // Each line keeps its CR LF, the same form the order list stores; a tail without CR LF fails
    // the assertion.
    receivedLines.push_back(received.substr(at, end + 2 - at));
    at = end + 2;
  }
  EXPECT_EQ(receivedLines, run);

  // The module's store holds every value the script sent.
  tool.core.CommControl().CloseComPort();
  probe.Reopen();
  ASSERT_GE(probe.Fd(), 0);
  for (const std::string& line : expectedSets) {
    const std::size_t eq = line.find('=');
    // Example: "AT+HEARTTM=40\r\n" has 15 bytes with '=' at 10, giving the name "HEARTTM" and the
    // value substr(11, 2), "40".
    const std::string name = line.substr(3, eq - 3);
    const std::string value = line.substr(eq + 1, line.size() - eq - 3);
    EXPECT_EQ(ModuleValue(probe, name), value) << name;
  }
}

TEST(EngineEndToEnd, SilentModuleIsRecoveredThroughTheEntrySequence) {
  dtu::test::TempDir dir;
  // dtusim is told to leave the SOCKBTO query unanswered; the test expects the tool to time out,
  // send the entry sequence and repeat the query.
  SeededModule module({"--silent", "SOCKBTO:1", "--transcript", dir.File("t.txt")}, {});
  ASSERT_TRUE(module.Ok());

  ToolSession tool;
  ASSERT_TRUE(tool.Open(module.Path())) << tool.DialogText();
  // A value the module never sends, so reading "5" afterwards proves the repeated query was
  // answered.
  tool.form.edtSockBTo.SetText("77");
  tool.form.btnAskAll.Click();
  // One time-out of 5 s on the way: generous for a loaded machine.
  ASSERT_TRUE(tool.RunUntilCompleted(0, 60000)) << tool.DialogText();

  Lines expected = ExpectedQueryRun();
  const auto silent = std::find(expected.begin(), expected.end(), "AT+SOCKBTO?\r\n");
  // The order list records the query once, with "+++" and "a" ahead of it, while the transcript
  // below shows the module received it twice.
  expected.insert(silent, {"+++", "a"});
  EXPECT_EQ(tool.core.Orders().Entries(), expected);
  EXPECT_EQ(tool.form.edtSockBTo.Text(), "5");  // the repeated query was answered
  EXPECT_EQ(tool.CountLines(TLineColour::Error), 0) << tool.DialogText();
  // The receive timer must be stopped once the run is complete.
  EXPECT_FALSE(tool.core.Sequencer().tmrRcv().IsActive());

  int silentQueries = 0;
  for (const TranscriptChunk& chunk : ReadTranscript(dir.File("t.txt"))) {
    silentQueries += chunk.direction == "RX" && chunk.bytes == "AT+SOCKBTO?\r\n";
  }
  EXPECT_EQ(silentQueries, 2);
}

TEST(EngineEndToEnd, ErrorReplyIsShownInRedAndSkipped) {
  // dtusim answers the SOCKB query with an error reply.
  SeededModule module({"--err", "SOCKB"}, {});
  ASSERT_TRUE(module.Ok());
  ToolSession tool;
  ASSERT_TRUE(tool.Open(module.Path())) << tool.DialogText();
  // Preset so that its survival shows the erroring entry wrote nothing.
  tool.form.edtAddrB.SetText("keep");
  tool.form.btnAskAll.Click();
  ASSERT_TRUE(tool.RunUntilCompleted(0)) << tool.DialogText();

  int errors = 0;
  for (const TDialogLine& line : tool.core.DialogLog().edtDialog().Lines()) {
    if (line.colour == TLineColour::Error) {
      ++errors;
      EXPECT_NE(line.text.find("+ERR:6"), std::string::npos) << line.text;
    }
  }
  // Only the SOCKB entry fails, so exactly one red line appears.
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(tool.core.Orders().Entries(), ExpectedQueryRun());  // nothing inserted
  EXPECT_EQ(tool.form.edtAddrB.Text(), "keep");                 // the skipped value never came
  EXPECT_EQ(tool.form.edtSockBTo.Text(), "5");                  // the next entry was answered
}

TEST(EngineEndToEnd, ConsoleSendsLinesAndSms) {
  dtu::test::TempDir dir;
  SeededModule module({"--transcript", dir.File("t.txt")}, {});
  ASSERT_TRUE(module.Ok());
  ToolSession tool;
  ASSERT_TRUE(tool.Open(module.Path())) << tool.DialogText();
  TFrm_Main& f = tool.form;
  ASSERT_EQ(f.btnSendTpye.Tag(), 1);  // the texts chose the serial line

  // A lower-case command with the automatic line end; the module refuses the bare form.
  f.mniAutoCR.Click();
  f.edtSend.SetText("at+ver");
  f.btnSend.Click();
  // The refusal arrives as the first red line.
  ASSERT_TRUE(tool.RunUntil([&] { return tool.CountLines(TLineColour::Error) == 1; })) << tool.DialogText();
  EXPECT_EQ(tool.core.CommControl().LastSentText(), "at+ver\r\n");

  // SMS: the number's blanks and the text's line breaks taken out.
  f.mniSms.Click();
  // The blanks are dropped and 86 is put in front, giving 8613800138000 in the line checked below.
  f.edtReTelNum.SetText("138 0013 8000");
  f.edtSend.SetText("hello\r\nworld");
  const int before = tool.Completions();
  // Sent through the action itself, not the button.
  f.actSend.Execute();
  ASSERT_TRUE(tool.RunUntilCompleted(before)) << tool.DialogText();

  Lines received;
  bool noted = false;
  for (const TranscriptChunk& chunk : ReadTranscript(dir.File("t.txt"))) {
    if (chunk.direction == "RX") received.push_back(chunk.bytes);
    // A NOTE chunk holding the joined text shows that the module recorded the message.
    noted = noted || (chunk.direction == "NOTE" && chunk.bytes.find("helloworld") != std::string::npos);
  }
  ASSERT_GE(received.size(), 2u);
  // Each console send arrives as one chunk, so the last two chunks are these two sends in order.
  EXPECT_EQ(received[received.size() - 2], "at+ver\r\n");
  EXPECT_EQ(received.back(), "AT+SMSEND=8613800138000,helloworld\r\n");
  EXPECT_TRUE(noted);
  // The SMS added no red line; the only one is the earlier refusal.
  EXPECT_EQ(tool.CountLines(TLineColour::Error), 1) << tool.DialogText();
}

}  // namespace
}  // namespace dtu::sim::test
