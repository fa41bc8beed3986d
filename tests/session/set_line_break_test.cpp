// A value that holds a line break would go out as a second line, a command of
// its own: the set run is refused before anything is sent.
#include <functional>
#include <string>

#include "EngineFixture.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

// SetValueWithLineBreak names the key of the first set line whose value holds a CR or LF, or
// returns an empty string when none does. Only values the script would actually send, as sent,
// count.
TEST(SetValueWithLineBreak, NamesTheFirstLineTheSetScriptWouldBreak) {
  using Setup = std::function<void(TFrm_Main&)>;
  struct Case {
    const char* what;
    Setup setup;
    std::string name;
  };
  const Case cases[] = {
      {"clean values", [](TFrm_Main&) {}, ""},
      {"bare CR in the start-up message",
       [](TFrm_Main& f) {
         f.rzchckbxMore.SetChecked(true);
         f.lbledtStMsg.SetText("x\rAT+CLEAR");
       },
       "STMSG"},
      {"not sent while the advanced parameters are hidden",
       [](TFrm_Main& f) {
         // With the advanced parameters hidden, STMSG is not in the script, so its break is
         // ignored.
         f.rzchckbxMore.SetChecked(false);
         f.lbledtStMsg.SetText("x\rAT+CLEAR");
       },
       ""},
      {"LF in a socket address",
       [](TFrm_Main& f) {
         ApplyWorkMode(f, "NET");
         f.edtAddrA.SetText("host\nAT+Z");
       },
       "SOCKA"},
      {"the first of two",
       [](TFrm_Main& f) {
         ApplyWorkMode(f, "HTTPD");
         // Both values break, but HTPURL comes before HTPHD in the set script, so it is the one
         // named.
         f.edtHTPURL.SetText("/a\r\n");
         f.edtHTPHD.SetText("b\n");
       },
       "HTPURL"},
      {"the serial line's timing",
       [](TFrm_Main& f) { f.edtUARTFT.SetText("50\r"); },
       "UARTFT"},
      {"heartbeat text goes out as hex digits",
       [](TFrm_Main& f) {
         ApplyWorkMode(f, "NET");
         f.rzchckbxHeartDtHex.SetChecked(false);
         // With the hex box off, the heartbeat text is sent as hex digits, so its CR LF never
         // reaches the line.
         f.edtHeartDt.SetText("a\r\nb");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingLog log;
    TFrm_Main form{log};
    c.setup(form);
    EXPECT_EQ(SetValueWithLineBreak(SettingsFromForm(form), form.Family()), c.name);
  }
}

// Wires the set button to the engine and shows the advanced parameters, so STMSG is part of the
// set script.
class SetLineBreakTest : public EngineTest {
 protected:
  SetLineBreakTest() {
    form.btnSetAll.OnClick = [this](TButton& b) { DoClick(b); };
    form.rzchckbxMore.SetChecked(true);
  }
};

TEST_F(SetLineBreakTest, TheSetButtonRefusesTheWholeRunNamingTheKey) {
  form.lbledtStMsg.SetText("x\rAT+CLEAR");
  form.btnSetAll.Click();
  // The refusal comes before the version query: nothing is sent, no reply timer runs and the
  // script mode stays ScriptNone.
  EXPECT_TRUE(port.Sent.empty());
  EXPECT_FALSE(tmrRcv().IsActive());
  EXPECT_EQ(engine.ScriptMode, ScriptNone);
  ASSERT_FALSE(log.Lines.empty());
  EXPECT_EQ(log.Lines.back().Kind, 'E');
  EXPECT_EQ(log.Lines.back().Text, LineBreakRefusal("STMSG"));
  EXPECT_NE(log.Lines.back().Text.find("STMSG"), std::string::npos);

  // Mended, the run starts.
  form.lbledtStMsg.SetText("x");
  form.btnSetAll.Click();
  EXPECT_EQ(port.Sent, std::vector<std::string>{"AT+VER?\r\n"});
}

// The value breaks after the check at the click but before the version answer. The check is made
// again when the set lines are queued, so the list keeps only the version line.
TEST_F(SetLineBreakTest, AValueBrokenDuringTheVersionQueryQueuesNoSetLine) {
  form.btnSetAll.Click();
  ASSERT_EQ(port.Sent, std::vector<std::string>{"AT+VER?\r\n"});
  form.lbledtApn.SetText("CMNET\n,,");
  dispatcher.Dispatch("\r\n+VER:V2.2.6\r\n\r\nOK\r\n\r\n");
  EXPECT_EQ(port.Sent.size(), 1u) << port.Sent.back();
  EXPECT_EQ(orders.OrderCount(), 1);
  EXPECT_TRUE(Logged('E', LineBreakRefusal("APN")));
}

}  // namespace
}  // namespace dtu::test
