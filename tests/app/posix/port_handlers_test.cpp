// The port tool bar's handlers with a real component on pseudo-terminals.
#include <string>
#include <vector>

#include "common/HoldingProcess.h"
#include "common/ManualLoop.h"
#include "serial/PortHolders.h"
#include "serial/ProcTree.h"
#include "session/ModuleLink.h"
#include "serial/PtyPair.h"
#include "form/FormFixture.h"
#include "app/PortHandlers.h"

namespace dtu::test {
namespace {

// No language table: LangText gives the keys themselves.
constexpr int kWaitMs = 10000;

// One window with its module link.
struct Window {
  // Builds a window around its module link, with a port list read from the test's vector at each
  // fill. The lambda holds ports by reference, so a test can change the ports between fills.
  // Members are built in declaration order: link needs log, timers and family first, and cm1,
  // control and handlers refer to link. The constructor fills the list and picks the baud, data
  // and stop bits, so a test only enters a port name before Click opens it.
  explicit Window(ManualMainThread& main, std::vector<std::string>& ports)
      : link(main, timers, log, family),
        cm1(link.Comm()),
        control(link.Control()),
        handlers(form, link, [&ports] { return NamedPorts(ports); }) {
    handlers.FillPortList();
    form.cbbOpenBaud.UserSelect(3);  // 9600
    form.cbbOpenD.UserSelect(1);
    form.cbbOpenS.UserSelect(0);
  }
  RecordingLog log;
  TFrm_Main form{log};
  ManualTimerFactory timers;
  TModuleFamily family;
  TModuleLink link;
  TComm& cm1;
  TCommControl& control;
  TPortHandlers handlers;
};

class PortHandlersTest : public ::testing::Test {
 protected:
  // Runs the manual main thread until done holds or kWaitMs passes, for events the component
  // reports from outside the test's own calls, such as a lost device.
  bool RunUntil(const std::function<bool()>& done) { return main.RunUntil(done, kWaitMs); }

  ManualMainThread main;
  // Three names, so the drop-down cases can add, drop and reorder ports around them.
  std::vector<std::string> ports{"ttyS0", "ttyUSB0", "ttyUSB1"};
  // The windows open the slave path. The master is the test's end, used to read what was sent and
  // to make the device vanish.
  PtyPair pty;
};

// Tag 1 with image 0 is the button's closed look; the open look checked below is tag 2 with image
// 2.
void ExpectClosedLook(const TButton& button) {
  EXPECT_EQ(button.Tag(), 1);
  EXPECT_EQ(button.ImageIndex(), 0);
}

TEST_F(PortHandlersTest, OpenAndCloseSwitchTheButtonAndLog) {
  Window w(main, ports);
  // Typing the path sets both the box text and the control's port, which the next Click opens.
  w.handlers.cbbOpenComTextEntered(pty.SlavePath());
  ASSERT_EQ(w.form.cbbOpenCom.Text(), pty.SlavePath());

  w.form.btnOpenClose.Click();
  ASSERT_TRUE(w.control.PortIsOpen()) << w.control.LastOpenFailure();
  EXPECT_EQ(w.form.btnOpenClose.Tag(), 2);
  EXPECT_EQ(w.form.btnOpenClose.Caption(), "lang_btnClose");
  EXPECT_EQ(w.form.btnOpenClose.ImageIndex(), 2);
  EXPECT_EQ(w.cm1.CommName(), pty.SlavePath());
  // The speed is read back from the pty's terminal settings, so the 9600 picked in the constructor
  // reached the device.
  EXPECT_EQ(pty.SlaveSettings().c_ospeed, 9600u);
  w.link.Port().SendText("AT\r\n");
  EXPECT_EQ(pty.Read(4, kWaitMs), "AT\r\n");

  w.form.btnOpenClose.Click();
  EXPECT_FALSE(w.control.PortIsOpen());
  EXPECT_EQ(w.cm1.ComHandle(), 0u);
  ExpectClosedLook(w.form.btnOpenClose);
  EXPECT_EQ(w.form.btnOpenClose.Caption(), "lang_btnOpen");

  // Open, send and close log three lines: an info line, the sent AT line as S, and another info
  // line.
  ASSERT_EQ(w.log.Lines.size(), 3u);
  EXPECT_EQ(w.log.Lines[0].Kind, 'I');
  EXPECT_EQ(w.log.Lines[0].Text, "info_ComOpenYes");
  EXPECT_EQ(w.log.Lines[1].Kind, 'S');
  EXPECT_EQ(w.log.Lines[2].Kind, 'I');
  EXPECT_EQ(w.log.Lines[2].Text, "info_ComCloseYes");
}

TEST_F(PortHandlersTest, SecondOpenOfABusyPortFailsWithTwoRedLines) {
  Window first(main, ports), second(main, ports);
  first.handlers.cbbOpenComTextEntered(pty.SlavePath());
  second.handlers.cbbOpenComTextEntered(pty.SlavePath());
  first.form.btnOpenClose.Click();
  ASSERT_TRUE(first.control.PortIsOpen());

  // The second window fails on the port the first holds. Its button keeps the closed tag and
  // image, and its caption, never set, stays empty.
  second.form.btnOpenClose.Click();
  EXPECT_FALSE(second.control.PortIsOpen());
  ExpectClosedLook(second.form.btnOpenClose);
  EXPECT_EQ(second.form.btnOpenClose.Caption(), "") << "the button stays as it was";
  ASSERT_EQ(second.log.Lines.size(), 2u);
  EXPECT_EQ(second.log.Lines[0].Kind, 'E');
  EXPECT_EQ(second.log.Lines[0].Text, "info_ComOpenNo");
  EXPECT_EQ(second.log.Lines[1].Kind, 'E');
  // The second red line carries the reason, which names the device path.
  EXPECT_NE(second.log.Lines[1].Text.find(pty.SlavePath()), std::string::npos) << second.log.Lines[1].Text;
  EXPECT_TRUE(first.control.PortIsOpen()) << "the first window keeps its port";

  // Once the first window lets go, the second one gets the port.
  first.form.btnOpenClose.Click();
  // Once the first window has closed, the second's next click opens the port with no other step.
  second.form.btnOpenClose.Click();
  EXPECT_TRUE(second.control.PortIsOpen()) << second.control.LastOpenFailure();
  EXPECT_EQ(second.form.btnOpenClose.Tag(), 2);
}

TEST_F(PortHandlersTest, ABusyPortNamesTheProgramHoldingIt) {
  // A child process takes a lock on the device. WaitUntil blocks until FindPortHolders sees it, so
  // the open below meets the lock and not a race.
  HoldingProcess holder(HoldingProcess::TKind::Lock, pty.SlavePath());
  ASSERT_GT(holder.Pid(), 0) << "flock (util-linux) is needed";
  ASSERT_TRUE(HoldingProcess::WaitUntil([&] { return !FindPortHolders(pty.SlavePath()).Holders.empty(); }));
  Window w(main, ports);
  w.handlers.cbbOpenComTextEntered(pty.SlavePath());
  w.form.btnOpenClose.Click();
  EXPECT_FALSE(w.control.PortIsOpen());
  ASSERT_EQ(w.log.Lines.size(), 2u);
  EXPECT_EQ(w.log.Lines[0].Text, "info_ComOpenNo");
  EXPECT_EQ(w.log.Lines[1].Kind, 'E');
  // The error line names the holding program and its pid after the path.
  EXPECT_EQ(w.log.Lines[1].Text,
            pty.SlavePath() + ": in use by another program: flock (pid " + std::to_string(holder.Pid()) + ")");
}

// A process that only opens the device does not stop the open. It is logged as a red note after
// the success line and kept in SharingNotes.
TEST_F(PortHandlersTest, AnOpenSharedWithAnotherProgramNamesIt) {
  HoldingProcess holder(HoldingProcess::TKind::OpenOnly, pty.SlavePath());
  ASSERT_GT(holder.Pid(), 0);
  ASSERT_TRUE(HoldingProcess::WaitUntil([&] { return !FindPortHolders(pty.SlavePath()).Holders.empty(); }));
  Window w(main, ports);
  w.handlers.cbbOpenComTextEntered(pty.SlavePath());
  w.form.btnOpenClose.Click();
  ASSERT_TRUE(w.control.PortIsOpen()) << w.control.LastOpenFailure();
  const std::string named = pty.SlavePath() + " is also open in sleep (pid " + std::to_string(holder.Pid()) + ")";
  ASSERT_EQ(w.log.Lines.size(), 2u);
  EXPECT_EQ(w.log.Lines[0].Text, "info_ComOpenYes");
  EXPECT_EQ(w.log.Lines[1].Kind, 'E');
  EXPECT_EQ(w.log.Lines[1].Text, named);
  EXPECT_EQ(w.handlers.SharingNotes(), std::vector<std::string>{named});

  // ModemManager among them: the rule to keep it away follows.
  w.form.btnOpenClose.Click();
  // A fake process table given through Proc lists ModemManager with a fixed pid as a holder. The
  // open then logs a third line carrying the udev rule.
  ProcTree proc;
  proc.AddProcess(812, "ModemManager", {pty.SlavePath()});
  w.handlers.Proc = proc.View();
  w.log.Lines.clear();
  w.form.btnOpenClose.Click();
  ASSERT_EQ(w.log.Lines.size(), 3u);
  EXPECT_EQ(w.log.Lines[1].Text, pty.SlavePath() + " is also open in ModemManager (pid 812)");
  EXPECT_NE(w.log.Lines[2].Text.find("ENV{ID_MM_DEVICE_IGNORE}=\"1\""), std::string::npos) << w.log.Lines[2].Text;

  // Alone on the device: nothing more is said.
  w.form.btnOpenClose.Click();
  // With an empty table the open logs only its success line, and SharingNotes is emptied.
  w.handlers.Proc = ProcTree().View();
  w.log.Lines.clear();
  w.form.btnOpenClose.Click();
  ASSERT_EQ(w.log.Lines.size(), 1u);
  EXPECT_TRUE(w.handlers.SharingNotes().empty());
}

TEST_F(PortHandlersTest, ReopenAfterALineErrorUsesTheToolbarAsShown) {
  // A frame error while open reopens the port with the tool bar as it shows now, not as at the
  // first open: 4800 baud and parity checking.
  Window w(main, ports);
  w.handlers.cbbOpenComTextEntered(pty.SlavePath());
  w.form.btnOpenClose.Click();
  ASSERT_TRUE(w.control.PortIsOpen());
  w.form.cbbOpenBaud.UserSelect(2);  // 4800
  w.form.cbbOpenP.UserSelect(1);
  // The error is raised by calling the component's handler directly, with the frame error code.
  w.cm1.OnReceiveError(&w.cm1, CE_FRAME);
  EXPECT_TRUE(w.control.PortIsOpen());
  EXPECT_EQ(pty.SlaveSettings().c_ospeed, 4800u);
  EXPECT_EQ(w.cm1.ReadIntervalTimeout(), 80u);
  EXPECT_TRUE(w.cm1.LineSettings().ParityCheck);
  EXPECT_EQ(w.form.btnOpenClose.Tag(), 2);
}

// A Cfg.ini whose baud rate is in no list leaves the box without a selection.
TEST_F(PortHandlersTest, ABaudBoxWithoutARateFailsTheOpenAndSaysSo) {
  // Item index -1 leaves the baud text empty. The open fails and the second red line quotes the
  // empty rate.
  Window w(main, ports);
  w.handlers.cbbOpenComTextEntered(pty.SlavePath());
  w.form.cbbOpenBaud.SetItemIndex(-1);
  ASSERT_EQ(w.form.cbbOpenBaud.Text(), "");
  w.form.btnOpenClose.Click();
  EXPECT_FALSE(w.control.PortIsOpen());
  ExpectClosedLook(w.form.btnOpenClose);
  ASSERT_EQ(w.log.Lines.size(), 2u);
  EXPECT_EQ(w.log.Lines[0].Text, "info_ComOpenNo");
  EXPECT_EQ(w.log.Lines[1].Kind, 'E');
  EXPECT_EQ(w.log.Lines[1].Text, "baud rate \"\" is not a positive whole number");

  // Picking a rate again is enough for the next click to open.
  w.form.cbbOpenBaud.UserSelect(3);
  w.form.btnOpenClose.Click();
  EXPECT_TRUE(w.control.PortIsOpen()) << w.control.LastOpenFailure();
}

// FastReplies of the form (Cfg.ini's [System] key) is taken at each open.
TEST_F(PortHandlersTest, OpeningTakesTheFastRepliesSetting) {
  Window w(main, ports);
  w.handlers.cbbOpenComTextEntered(pty.SlavePath());
  w.form.btnOpenClose.Click();
  ASSERT_TRUE(w.control.PortIsOpen());
  // The form's FastReplies starts on here. Each open copies it into the control's line settings
  // and into the component, so the change below takes effect only at the next open.
  EXPECT_TRUE(w.cm1.FastReplies());
  w.form.btnOpenClose.Click();

  w.form.FastReplies = false;
  w.form.btnOpenClose.Click();
  ASSERT_TRUE(w.control.PortIsOpen());
  EXPECT_FALSE(w.control.Line.FastReplies);
  EXPECT_FALSE(w.cm1.FastReplies());
}

// Closing the pty master makes the device vanish under the open port. The loss arrives through the
// main thread, so the test runs it until AfterPortLost has fired.
TEST_F(PortHandlersTest, LostDevicePutsTheButtonBackToOpen) {
  Window w(main, ports);
  int after = 0;
  w.handlers.AfterPortLost = [&] { ++after; };
  w.handlers.cbbOpenComTextEntered(pty.SlavePath());
  w.form.btnOpenClose.Click();
  ASSERT_EQ(w.form.btnOpenClose.Tag(), 2);
  w.log.Lines.clear();

  pty.CloseMaster();
  ASSERT_TRUE(RunUntil([&] { return after > 0; }));
  // The loss closes the port, restores the button's open caption and closed look, and logs two red
  // lines.
  EXPECT_FALSE(w.control.PortIsOpen());
  ExpectClosedLook(w.form.btnOpenClose);
  EXPECT_EQ(w.form.btnOpenClose.Caption(), "lang_btnOpen");
  ASSERT_EQ(w.log.Lines.size(), 2u);
  EXPECT_EQ(w.log.Lines[0].Kind, 'E');
  EXPECT_EQ(w.log.Lines[1].Kind, 'E');

  // The next click opens again instead of closing.
  w.log.Lines.clear();
  // Tag 1 again, so the click tries to open instead of closing, and fails because the master is
  // gone.
  w.form.btnOpenClose.Click();
  ASSERT_FALSE(w.log.Lines.empty());
  EXPECT_EQ(w.log.Lines[0].Text, "info_ComOpenNo") << "the device is gone";
}

TEST_F(PortHandlersTest, DropDownRefillsAndCloseUpKeepsThePosition) {
  Window w(main, ports);
  TComboBox& com = w.form.cbbOpenCom;
  EXPECT_EQ(com.Items(), ports);

  // Each case starts from the three-port list at position before, changes the available ports,
  // then drops the list down and closes it. The drop-down refills the list, clears the selection
  // and parks the old index in Tag. If the user chose nothing, close-up restores that index, which
  // may now show another port: index 1 was ttyUSB0 and becomes ttyS0 once ttyACM0 is listed first.
  // Index -1, or an index past the new list, shows nothing.
  struct Case {
    const char* name;
    int before;
    std::vector<std::string> portsNow;
    int chosen;  // the user's choice while open, -1 none
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"closed without choosing", 1, {"ttyS0", "ttyUSB0", "ttyUSB1"}, -1, "ttyUSB0"},
      {"a port came in front: same position", 1, {"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB1"}, -1, "ttyS0"},
      {"the user's choice wins", 0, {"ttyS0", "ttyUSB0"}, 1, "ttyUSB0"},
      {"nothing selected before", -1, {"ttyS0"}, -1, ""},
      {"position beyond the new list", 2, {"ttyS0"}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ports = {"ttyS0", "ttyUSB0", "ttyUSB1"};
    w.handlers.FillPortList();
    com.SetItemIndex(c.before);
    ports = c.portsNow;
    w.handlers.cbbOpenComDropDown();
    EXPECT_EQ(com.Items(), c.portsNow);
    EXPECT_EQ(com.ItemIndex(), -1) << "refilling clears the selection";
    EXPECT_EQ(com.Tag(), c.before);
    if (c.chosen >= 0) com.UserSelect(c.chosen);
    w.handlers.cbbOpenComCloseUp();
    EXPECT_EQ(com.Text(), c.expected);
    EXPECT_EQ(w.control.Line.Port, c.expected) << "opening uses what the box shows";
  }
}

// The hint is built from the selected port's product text and vendor and product ids. It is empty
// for a port with no description and for a typed path.
TEST_F(PortHandlersTest, TheBoxHintIsTheSelectedPortsDescription) {
  RecordingLog log;
  TFrm_Main form(log);
  ManualTimerFactory timers;
  TModuleFamily family;
  TModuleLink link(main, timers, log, family);
  std::vector<TPortInfo> described = NamedPorts({"ttyS0", "ttyUSB0"});
  described[1].VendorId = "0403";
  described[1].ProductId = "6001";
  described[1].Product = "FT232R USB UART";
  // The box lists only the names, even when a port carries a description.
  TPortHandlers handlers(form, link, [&] { return described; });
  handlers.FillPortList();
  TComboBox& com = form.cbbOpenCom;
  EXPECT_EQ(com.Items(), (std::vector<std::string>{"ttyS0", "ttyUSB0"})) << "the names Cfg.ini stores";
  EXPECT_EQ(com.Hint(), "");
  com.UserSelect(1);
  EXPECT_EQ(com.Hint(), "FT232R USB UART (0403:6001)");
  EXPECT_EQ(link.Control().Line.Port, "ttyUSB0");
  com.UserSelect(0);
  EXPECT_EQ(com.Hint(), "") << "nothing is known of ttyS0";
  handlers.cbbOpenComTextEntered("/dev/pts/7");
  EXPECT_EQ(com.Hint(), "");
  com.UserSelect(1);
  // The refill clears the selection and with it the hint. Close-up restores index 1 and its
  // description.
  handlers.cbbOpenComDropDown();
  EXPECT_EQ(com.Hint(), "") << "the refill clears the selection";
  handlers.cbbOpenComCloseUp();
  EXPECT_EQ(com.Hint(), "FT232R USB UART (0403:6001)");
}

// A typed name that matches a listed port, blanks and a /dev/ prefix aside, selects it. Any other
// bare name becomes a /dev path added to the list, and a full path is added as given. A path
// already listed is not added twice, and blanks alone leave the box empty. The control's port
// follows the box in each case.
TEST_F(PortHandlersTest, TypedNamesSelectListedPortsOrBecomeDevicePaths) {
  Window w(main, ports);
  TComboBox& com = w.form.cbbOpenCom;
  struct Case {
    const char* typed;
    std::string shown;
    int count;  // items afterwards
  };
  for (const Case& c : {Case{"ttyUSB1", "ttyUSB1", 3}, Case{" /dev/ttyUSB0 ", "ttyUSB0", 3},
                        Case{"ttyS7", "/dev/ttyS7", 4}, Case{"/dev/serial/by-id/usb-1a86", "/dev/serial/by-id/usb-1a86", 5},
                        Case{"/dev/ttyS7", "/dev/ttyS7", 5}, Case{"   ", "", 5}}) {
    SCOPED_TRACE(c.typed);
    w.handlers.cbbOpenComTextEntered(c.typed);
    EXPECT_EQ(com.Text(), c.shown);
    EXPECT_EQ(com.ItemCount(), c.count);
    EXPECT_EQ(w.control.Line.Port, c.shown);
  }
  // Typed paths survive a refill, after the listed ports.
  ports = {"ttyUSB0"};
  // The drop-down parks index 2 and close-up restores it; in the new list that index points at the
  // second typed path.
  com.SetItemIndex(2);
  w.handlers.cbbOpenComDropDown();
  EXPECT_EQ(com.Items(), (std::vector<std::string>{"ttyUSB0", "/dev/ttyS7", "/dev/serial/by-id/usb-1a86"}));
  w.handlers.cbbOpenComCloseUp();
  EXPECT_EQ(com.Text(), "/dev/serial/by-id/usb-1a86");
}

// The firmware button only calls its hook with itself as sender and logs nothing.
TEST_F(PortHandlersTest, FirmwareButtonGoesToItsHookAndTheButtonsAreReleased) {
  std::vector<std::string> clicked;
  {
    Window w(main, ports);
    w.handlers.OnFirmwareUpgrade = [&](TButton& sender) { clicked.push_back(sender.Name()); };
    w.form.btnFwUp.Click();
    EXPECT_EQ(clicked, std::vector<std::string>{"btnFwUp"});
    EXPECT_TRUE(w.log.Lines.empty());
  }
  // A form that outlives its handlers no longer calls them.
  RecordingLog log;
  TFrm_Main form(log);
  ManualTimerFactory timers;
  TModuleFamily family;
  TModuleLink link(main, timers, log, family);
  { TPortHandlers handlers(form, link, [this] { return NamedPorts(ports); }); }
  form.btnOpenClose.Click();
  form.cbbOpenCom.SetItems({"x"});
  EXPECT_FALSE(link.IsOpen());
  EXPECT_TRUE(log.Lines.empty());
  EXPECT_FALSE(link.OnPortLost);
}

}  // namespace
}  // namespace dtu::test
