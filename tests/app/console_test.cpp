// The console: sending by send type, the automatic line end, SMS, the new
// line and clear actions; and the application core's wiring of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ManualLoop.h"
#include "common/TempDir.h"
#include "lang/LangTable.h"
#include "app/AppCore.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

using Lines = std::vector<std::string>;

// A recording port for the console; the core's own port needs a device.
class SentLines : public ITextPort {
 public:
  void SendText(std::string_view text) override {
    if (text.empty()) return;
    Sent.emplace_back(text);
    last_.assign(text);
  }
  const std::string& LastSentText() const override { return last_; }
  std::uint64_t SentCount() const override { return Sent.size(); }
  Lines Sent;

 private:
  std::string last_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  TDialogLog dialog;
  EngineState engine;
  TFrm_Main form{dialog};
  TOrderList orders;
  SentLines port;
  ManualTimerFactory timers;
  TSequencer sequencer{orders, port, dialog, timers};
  TConsole console{form, engine, port, sequencer, dialog};
};

TEST_F(ConsoleTest, SerialLineWithAndWithoutTheAutomaticLineEnd) {
  struct Case {
    std::string typed;
    bool autoCR;
    Lines sent;
  };
  const Case cases[] = {
      {"at+ver", true, {"at+ver\r\n"}},
      {"AT+VER?", true, {"AT+VER?\r\n"}},
      {"aT", true, {"aT\r\n"}},
      {"+++", true, {"+++"}},
      {"a", true, {"a"}},
      {"A", true, {"A"}},                              // one character
      {"AT+VER?\r\n", true, {"AT+VER?\r\n"}},          // ends in LF already
      {"AT+VER?\n", true, {"AT+VER?\r\n"}},            // a view's LF is a CR LF
      {"AT+E?\nAT+WKMOD?", true, {"AT+E?\r\nAT+WKMOD?\r\n"}},
      {"AT\r", true, {"AT\r\n"}},
      {"xAT", true, {"xAT"}},
      {"at+ver", false, {"at+ver"}},
      {"", true, {}},                                  // nothing sent
  };
  form.btnSendTpye.SetTag(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    form.mniAutoCR.SetChecked(c.autoCR);
    form.edtSend.SetText(c.typed);
    port.Sent.clear();
    console.Send();
    EXPECT_EQ(port.Sent, c.sent);
    EXPECT_EQ(form.edtSend.Text(), c.typed);  // the box keeps its text
  }
}

TEST_F(ConsoleTest, EverySendResetsTheScriptMode) {
  for (int tag : {0, 1, 2}) {
    form.btnSendTpye.SetTag(tag);
    engine.ScriptMode = ScriptQueryAll;
    form.edtSend.SetText("AT+VER?");
    port.Sent.clear();
    console.Send();
    EXPECT_EQ(engine.ScriptMode, ScriptNone) << tag;
    EXPECT_EQ(port.Sent.empty(), tag == 0) << tag;  // tag 0: no send type chosen yet
  }
}

TEST_F(ConsoleTest, SmsThroughTheModule) {
  struct Case {
    std::string number, text;
    Lines sent;
  };
  const Case cases[] = {
      {"138 0013 8000", "hello\r\nworld", {"AT+SMSEND=8613800138000,helloworld\r\n"}},
      {"1380", "one\ntwo", {"AT+SMSEND=861380,onetwo\r\n"}},
      {"1380", "a, b", {"AT+SMSEND=861380,a, b\r\n"}},  // blanks in the text stay
      {"", "text", {"AT+SMSEND=86,text\r\n"}},          // the prefix alone is a number
      {"1380", "\r\n\r\n", {}},                         // empty once cleaned
      {"1380", "", {}},
  };
  form.mniSms.Click();
  ASSERT_EQ(form.btnSendTpye.Tag(), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number + "|" + c.text);
    form.edtReTelNum.SetText(c.number);
    form.edtSend.SetText(c.text);
    port.Sent.clear();
    console.Send();
    EXPECT_EQ(port.Sent, c.sent);
  }
  // Both parts are cleaned before the empty check.
  port.Sent.clear();
  console.SendSms("   ", "x");
  EXPECT_TRUE(port.Sent.empty());
}

TEST_F(ConsoleTest, NoLineBreakOfAnSmsReachesTheLine) {
  struct Case {
    std::string number, text;
    Lines sent;
  };
  // A lone CR or LF would end the command and send the rest as one of its own.
  const Case cases[] = {
      {"1380", "x\rAT+CLEAR", {"AT+SMSEND=1380,xAT+CLEAR\r\n"}},
      {"1380", "x\nAT+CLEAR\n\r", {"AT+SMSEND=1380,xAT+CLEAR\r\n"}},
      {"13\r80\n", "hi", {"AT+SMSEND=1380,hi\r\n"}},
      {"1380", "\r", {}},
      {"\n", "hi", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number + "|" + c.text);
    port.Sent.clear();
    console.SendSms(c.number, c.text);
    EXPECT_EQ(port.Sent, c.sent);
  }
}

TEST_F(ConsoleTest, NewLineAndClear) {
  form.edtSend.SetText("AT");
  console.actCRExecute();
  console.actCRExecute();
  EXPECT_EQ(form.edtSend.Text(), "AT\r\n\r\n");

  form.edtAddrA.SetText("host");
  console.actClsExecute(&form.edtAddrA);
  EXPECT_EQ(form.edtAddrA.Text(), "");
  form.lbledtApn.SetText("apn");
  console.actClsExecute(&form.lbledtApn);
  EXPECT_EQ(form.lbledtApn.Text(), "");
  console.actClsExecute(&form.edtSend);
  EXPECT_EQ(form.edtSend.Text(), "");

  dialog.LogInfo("line");
  console.actClsExecute(&form.edtDialog);
  EXPECT_TRUE(dialog.edtDialog().Lines().empty());

  // Not text boxes: left alone.
  form.cbbRegDt.SetItemIndex(2);
  console.actClsExecute(&form.cbbRegDt);
  console.actClsExecute(&form.btnSend);
  console.actClsExecute(nullptr);
  EXPECT_EQ(form.cbbRegDt.ItemIndex(), 2);
  EXPECT_EQ(form.cbbRegDt.Text(), "1111");
}

// The core wires the console, the command buttons and the port handlers.
TEST(AppCore, WiresActionsButtonsAndHooks) {
  ManualMainThread mainThread;
  ManualTimerFactory timers;
  TAppCore core{mainThread, timers};
  TFrm_Main& form = core.Form();
  TControl* focused = &form.edtAddrB;
  core.Console().FocusedControl = [&] { return focused; };
  form.edtAddrB.SetText("x");
  form.actCls.Execute();
  EXPECT_EQ(form.edtAddrB.Text(), "");

  form.edtSend.SetText("AT");
  form.actCR.Execute();
  EXPECT_EQ(form.edtSend.Text(), "AT\r\n");

  // The port is closed: sends end as red lines, and the timer still starts.
  form.btnSendTpye.SetTag(1);
  form.actSend.Execute();
  form.btnSend.Click();
  form.btnAskAll.Click();
  EXPECT_EQ(core.Engine().ScriptMode, ScriptQueryAll);
  EXPECT_EQ(core.Orders().Entries(), Lines{"AT+VER?\r\n"});
  EXPECT_TRUE(core.Sequencer().tmrRcv().IsActive());
  int closedLines = 0;
  for (const TDialogLine& line : core.DialogLog().edtDialog().Lines()) {
    closedLines += line.colour == TLineColour::Error && line.text == "info_ComNoOpen";
  }
  EXPECT_EQ(closedLines, 3);

  std::vector<std::string> clicked;
  core.btnSysClick = [&](TButton& b) { clicked.push_back(b.Name()); };
  int dropDowns = 0;
  core.cbbOpenComDropDown = [&] { ++dropDowns; };
  form.btnOpenClose.Click();
  form.btnFwUp.Click();
  core.PortListDropDown();
  core.PortListCloseUp();  // no handler: nothing
  EXPECT_EQ(clicked, (std::vector<std::string>{"btnOpenClose", "btnFwUp"}));
  EXPECT_EQ(dropDowns, 1);

  // The firmware image is chosen only with the port open.
  int dialogs = 0;
  core.ChooseFirmwareFile = [&](const FirmwareDialogTexts&) -> std::optional<std::string> {
    ++dialogs;
    return std::nullopt;
  };
  core.SelectFirmwareImage();
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(core.DialogLog().edtDialog().Lines().back().text, "info_ComNoOpen");
}

TEST(AppCore, ReplyTimerAndReceivedBlocksReachTheEngine) {
  ManualMainThread mainThread;
  ManualTimerFactory timers;
  TAppCore core{mainThread, timers};
  ITimer& tmrRcv = core.Sequencer().tmrRcv();
  EXPECT_EQ(tmrRcv.Interval(), 1000);
  // A block as the component delivers it goes to the dispatcher.
  core.Orders().AddQuery(TCmd::WKMOD);
  const std::string reply = "\r\n+WKMOD:UDC\r\n\r\nOK\r\n\r\n";
  core.CommControl().cm1ReceiveData(&core.cm1(), reply.data(), static_cast<std::uint16_t>(reply.size()));
  EXPECT_TRUE(core.Form().rbUdc.Checked());
  EXPECT_EQ(core.DialogLog().edtDialog().Lines().back().text, "info_DoOver");
}

TEST(AppCore, CreationAndCloseRunTheStepsInOrder) {
  TempDir dir;
  ManualMainThread mainThread;
  ManualTimerFactory timers;
  TAppCore core{mainThread, timers};
  core.LanguageFolder = dir.Path();
  std::vector<std::string> steps;
  core.LoadConfigFile = [&] {
    steps.push_back(LangTable != nullptr ? "load with table" : "load without table");
    ApplyWorkMode(core.Form(), "NET");
  };
  core.LayoutPortToolBar = [&] { steps.push_back("layout"); };
  core.SaveConfigFile = [&] { steps.push_back(LangTable != nullptr ? "save with table" : "save without table"); };
  core.ReleaseConfigFile = [&] { steps.push_back("release"); };

  // The form alone keeps the firmware buttons hidden; the application's start shows them.
  EXPECT_FALSE(core.Form().btnFwUp.Visible());
  EXPECT_TRUE(core.FormCreate());
  ASSERT_NE(LangTable, nullptr);
  EXPECT_TRUE(core.Form().btnFwUp.Visible());
  EXPECT_TRUE(core.Form().btnFwUpOpt.Visible());
  EXPECT_TRUE(core.Form().rbHttpd.Checked());  // every start ends in HTTPD mode
  EXPECT_EQ(core.Form().btnSendTpye.Tag(), 1);  // the texts chose the serial send type
  EXPECT_NE(core.Form().btnAskAll.Caption(), "");
  EXPECT_NE(core.Form().btnAskAll.Caption(), "lang_btnAskAll");  // the catalogue, not the key

  // The hex pane: one switch for the log's mirroring and the pane's visibility.
  for (const bool on : {true, false}) {
    core.SetHexMirrorOn(on);
    EXPECT_EQ(core.DialogLog().HexMirrorOn(), on);
    EXPECT_EQ(core.Form().edtDialogHex.Visible(), on);
  }

  core.Orders().AddQuery(TCmd::VER);
  core.Sequencer().SendCurrentOrder();
  EXPECT_TRUE(core.FormClose());
  EXPECT_EQ(core.Orders().OrderCount(), 0);
  EXPECT_FALSE(core.Sequencer().tmrRcv().IsActive());
  EXPECT_EQ(LangTable, nullptr);
  EXPECT_EQ(steps, (std::vector<std::string>{"load with table", "layout", "save with table", "release"}));
}

}  // namespace
}  // namespace dtu::test

namespace dtu::test {
namespace {

// The core's own wiring: Cfg.ini is read at creation and written at close in
// the configured folder, and the tool bar buttons reach the port handlers.
TEST(AppCore, DefaultStepsKeepCfgIniAndDriveThePortToolBar) {
  TempDir dir;
  ManualMainThread mainThread;
  ManualTimerFactory timers;
  const auto noPorts = [] { return std::vector<TPortInfo>{}; };
  {
    TAppCore core{mainThread, timers};
    core.LanguageFolder = dir.Path();
    core.ConfigSetup = {dir.Path(), noPorts};
    ASSERT_TRUE(core.FormCreate());
    core.Form().edtHeartTm.UserEnterText("77");
    // No port chosen: opening fails and the button keeps its open caption.
    core.Form().btnOpenClose.Click();
    EXPECT_FALSE(core.CommControl().PortIsOpen());
    EXPECT_EQ(core.Form().btnOpenClose.Tag(), 1);
    EXPECT_TRUE(core.FormClose());
  }
  EXPECT_NE(ReadFileBytes(dir.File("Cfg.ini")).find("HEARTTM=77\r\n"), std::string::npos);

  TAppCore again{mainThread, timers};
  again.LanguageFolder = dir.Path();
  again.ConfigSetup = {dir.Path(), noPorts};
  ASSERT_TRUE(again.FormCreate());
  EXPECT_EQ(again.Form().edtHeartTm.Text(), "77");
  EXPECT_TRUE(again.FormClose());
}

}  // namespace
}  // namespace dtu::test
