/*
 * Tests the dialog log's two panes through a recording observer. The cases cover the colour of
 * each logging call, the clearing of a pane at its line limit, the optional hex mirror, masking of
 * the password value, and observers that throw or are added twice. RecordingView replays what a
 * view would receive, so each test compares that copy with the log's own lines.
 */
#include "app/DialogLog.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/Gbk.h"
#include "support/TextHelpers.h"

namespace dtu {
namespace {

// Replays what a view would receive.
struct RecordingView : IDialogLogObserver {
  // The lines each pane reported. A clear empties the matching list, so each list tracks the
  // pane's current contents.
  std::vector<TDialogLine> dialog, hex;
  // Count the clear notifications, which the line-limit tests use to see whether a clear happened.
  int dialogClears = 0, hexClears = 0;
  void LineAppended(TDialogPaneId pane, const TDialogLine& line) override {
    (pane == TDialogPaneId::Dialog ? dialog : hex).push_back(line);
  }
  void PaneCleared(TDialogPaneId pane) override {
    if (pane == TDialogPaneId::Dialog) {
      dialog.clear();
      ++dialogClears;
    } else {
      hex.clear();
      ++hexClears;
    }
  }
};

// Compares only text and colour, the two fields these tests set.
bool SameLines(const std::vector<TDialogLine>& a, const std::vector<TDialogLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].text != b[i].text || a[i].colour != b[i].colour) return false;
  }
  return true;
}

TEST(DialogLog, EachOperationLogsInItsColour) {
  TDialogLog log;
  RecordingView view;
  log.AddObserver(&view);
  log.LogError("+ERR:1");
  log.LogInfo("info");
  log.LogReceived("OK\r\n");
  log.LogSent("AT+VER?\r\n");
  // AppendDialogLine takes no colour and reuses the one set last, here Sent from LogSent.
  log.AppendDialogLine("plain");  // keeps the colour set last
  const std::vector<TDialogLine> expected = {{"+ERR:1", TLineColour::Error},
                                             {"info", TLineColour::WindowText},
                                             {"OK\r\n", TLineColour::Received},
                                             {"AT+VER?\r\n", TLineColour::Sent},
                                             {"plain", TLineColour::Sent}};
  EXPECT_TRUE(SameLines(log.edtDialog().Lines(), expected));
  EXPECT_TRUE(SameLines(view.dialog, expected));
  EXPECT_EQ(log.edtDialog().LineCount(), 7u);  // the two texts ending in CR LF show an empty line each

  const TRgb windowText{1, 2, 3};
  // Received, Sent and Error have fixed colours. Only WindowText follows the colour passed in,
  // shown here with the arbitrary {1, 2, 3}.
  EXPECT_EQ(LineRgb(TLineColour::Received, windowText), (TRgb{0, 128, 0}));
  EXPECT_EQ(LineRgb(TLineColour::Sent, windowText), (TRgb{0, 0, 255}));
  EXPECT_EQ(LineRgb(TLineColour::Error, windowText), (TRgb{255, 0, 0}));
  EXPECT_EQ(LineRgb(TLineColour::WindowText, windowText), windowText);

  // Through the interface the other parts use.
  IDialogLog& sink = log;
  sink.LogInfo("again");
  EXPECT_EQ(view.dialog.back().colour, TLineColour::WindowText);
  // The mirror is off by default, so nothing reached the hex pane or its observer.
  EXPECT_TRUE(log.edtDialogHex().Lines().empty());
  EXPECT_TRUE(view.hex.empty());
}

// Reaching the limit empties the pane, the line that reached it included, so the count drops to 0
// rather than 1.
TEST(DialogLog, PaneIsClearedWhenItReaches65535Lines) {
  struct Case {
    const char* what;
    std::size_t singleLines;  // logged first
    std::string last;
    std::size_t expectedCount;
    int expectedClears;
  };
  // Traced: 65533 lines plus "x" is 65534 and stays. 65534 plus "x" reaches 65535 and clears.
  // 65533 plus the four lines a, b, c, d (CR and LF break separately) would be 65537 and clears.
  // 65532 plus "a\r\nb" is two lines, 65534, and stays.
  const Case cases[] = {
      {"65534 lines stay", 65533, "x", 65534, 0},
      {"the 65535th line clears", 65534, "x", 0, 1},
      {"a multi-line text passes the limit", 65533, "a\r\nb\rc\nd", 0, 1},
      {"CR LF counts once", 65532, "a\r\nb", 65534, 0},
  };
  for (const Case& c : cases) {
    TDialogLog log;
    RecordingView view;
    log.AddObserver(&view);
    for (std::size_t i = 0; i < c.singleLines; ++i) log.LogReceived("line");
    log.LogInfo(c.last);
    EXPECT_EQ(log.edtDialog().LineCount(), c.expectedCount) << c.what;
    EXPECT_EQ(view.dialogClears, c.expectedClears) << c.what;
    // The view's copy must equal the pane after every case, so the clear notice comes before any
    // line kept after it.
    EXPECT_EQ(view.dialog.size(), log.edtDialog().Lines().size()) << c.what;
  }
  // Logging goes on normally after a clear.
  TDialogLog log;
  // LineLimit single lines end in an empty pane, so "after" is its only line and keeps the Error
  // colour.
  for (std::size_t i = 0; i < TDialogLog::LineLimit; ++i) log.LogSent("l");
  log.LogError("after");
  ASSERT_EQ(log.edtDialog().Lines().size(), 1u);
  EXPECT_EQ(log.edtDialog().Lines()[0].colour, TLineColour::Error);
}

TEST(DialogLog, HexMirrorRepeatsEveryLineAsHex) {
  TDialogLog log;
  RecordingView view;
  log.AddObserver(&view);
  EXPECT_FALSE(log.HexMirrorOn());
  log.LogError("before");  // not mirrored, and sets no colour in the hex pane
  log.SetHexMirrorOn(true);
  log.AppendDialogLine("Z");
  log.LogSent("AT");
  // Gbk gives the literal's GBK bytes. The mirror writes each byte as two hex digits and a blank,
  // CR LF included as 0D 0A.
  log.LogReceived(Gbk("串") + "\r\n");
  log.SetHexMirrorOn(false);
  log.LogInfo("after");
  // The hex pane keeps its own last colour, still the initial WindowText, so "5A " differs from
  // the dialog line's Error.
  const std::vector<TDialogLine> expected = {{"5A ", TLineColour::WindowText},
                                             {"41 54 ", TLineColour::Sent},
                                             {"B4 AE 0D 0A ", TLineColour::Received}};
  EXPECT_TRUE(SameLines(log.edtDialogHex().Lines(), expected));
  EXPECT_TRUE(SameLines(view.hex, expected));
  EXPECT_EQ(log.edtDialog().Lines().size(), 5u);
  EXPECT_EQ(log.edtDialog().Lines()[1].colour, TLineColour::Error);  // "Z" takes the dialog pane's own colour
}

// Every logging path hides the value after CMDPW= or +CMDPW: up to the line end, in any letter
// case. This holds in the pane, for observers and in the hex mirror. CMDPW as a plain value, not a
// command, stays as typed.
TEST(DialogLog, SecretValuesShowMaskedInBothPanes) {
  struct Case {
    const char* what;
    std::string text, shown;
  };
  const Case cases[] = {
      {"a set line", "AT+CMDPW=harbor7key.nx\r\n", "AT+CMDPW=***\r\n"},
      {"a reply", "\r\n+CMDPW:harbor7key.nx\r\n\r\nOK\r\n\r\n", "\r\n+CMDPW:***\r\n\r\nOK\r\n\r\n"},
      {"an echo typed in any case", "at+cmdpw=a b\r\n\r\nOK\r\n", "at+cmdpw=***\r\n\r\nOK\r\n"},
      {"a line without a secret", "AT+STMSG=CMDPW\r\n", "AT+STMSG=CMDPW\r\n"},
  };
  for (const Case& c : cases) {
    TDialogLog log;
    RecordingView view;
    log.AddObserver(&view);
    log.SetHexMirrorOn(true);
    log.LogSent(c.text);
    log.LogReceived(c.text);
    log.LogError(c.text);
    log.LogInfo(c.text);
    log.AppendDialogLine(c.text);
    ASSERT_EQ(view.dialog.size(), 5u) << c.what;
    ASSERT_EQ(view.hex.size(), 5u) << c.what;
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(view.dialog[i].text, c.shown) << c.what;
      EXPECT_EQ(log.edtDialog().Lines()[i].text, c.shown) << c.what;
      // The hex line is built from the masked text, so the secret's bytes are absent there too.
      EXPECT_EQ(view.hex[i].text, TextToHex(c.shown, " ")) << c.what;
    }
  }
}

// A three-line text adds 3 dialog lines but 1 hex line. LineLimit / 3 of them fill the dialog pane
// exactly to 65535, which clears it once, while the hex pane holds 21845 lines, below the limit.
TEST(DialogLog, PanesCountAndClearIndependently) {
  TDialogLog log;
  RecordingView view;
  log.AddObserver(&view);
  log.SetHexMirrorOn(true);
  // Three lines in the dialog pane, one hex line each.
  for (std::size_t i = 0; i < TDialogLog::LineLimit / 3; ++i) log.LogReceived("a\nb\nc");
  EXPECT_EQ(view.dialogClears, 1);
  EXPECT_EQ(view.hexClears, 0);
  EXPECT_EQ(log.edtDialog().LineCount(), 0u);
  EXPECT_EQ(log.edtDialogHex().LineCount(), TDialogLog::LineLimit / 3);

  // Clearing one pane leaves the other pane's lines and clear count as they were.
  log.Clear(TDialogPaneId::DialogHex);
  EXPECT_EQ(view.hexClears, 1);
  EXPECT_TRUE(log.edtDialogHex().Lines().empty());
}

// Checks that a throwing observer does not stop the logging itself.
TEST(DialogLog, ObserversComeAndGoAndTheirFailuresStayInside) {
  struct Throwing : IDialogLogObserver {
    void LineAppended(TDialogPaneId, const TDialogLine&) override { throw std::runtime_error("view failed"); }
    void PaneCleared(TDialogPaneId) override {}
  };
  TDialogLog log;
  Throwing throwing;
  RecordingView view;
  log.AddObserver(&throwing);
  log.AddObserver(&view);
  // A second add of the same observer is ignored; otherwise view.dialog would hold each line
  // twice.
  log.AddObserver(&view);  // once only
  // The exception is caught inside the log, but view, registered after the throwing observer,
  // never receives this line; only the pane keeps it.
  EXPECT_NO_THROW(log.LogError("lost to the view"));
  log.RemoveObserver(&throwing);
  log.LogInfo("seen");
  log.RemoveObserver(&view);
  log.LogInfo("unseen");
  ASSERT_EQ(view.dialog.size(), 1u);
  EXPECT_EQ(view.dialog[0].text, "seen");
  // The pane holds all three lines, observed or not: removing observers changes only who is told.
  EXPECT_EQ(log.edtDialog().Lines().size(), 3u);
}

}  // namespace
}  // namespace dtu
