// The station's live view, in-process with a clock the test moves: the rows
// of each state, colours and bell, lines cut to the terminal's width, the
// units per hour, and redraws that go back over exactly the frame before
// (played on a model of a terminal).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "TerminalScreen.h"
#include "cli/StationView.h"

namespace dtu::cli {
namespace {

using namespace std::chrono_literals;
using TTime = TStationView::TTime;

const TTime kStart = TTime{} + 100h;

// The lines a frame shows, without its control sequences; the lines it
// only erases (below a frame shorter than the one before) left out.
std::vector<std::string> Visible(const std::string& frame) {
  // Starts with one empty line so the first character has a line to join. Each '\n' opens a new
  // line, so a frame that ends in a line feed leaves an empty last line, which the erase below
  // drops.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const char c = frame[i];
    // A control sequence starts with ESC and '['. The loop skips its parameter bytes up to the
    // final byte in 0x40..0x7E, and the for's ++i then steps past that byte. For "\033[31m", i
    // jumps to '3', the while loop stops on 'm', and ++i moves past it.
    if (c == '\033' && i + 1 < frame.size() && frame[i + 1] == '[') {
      i += 2;
      while (i < frame.size() && !(frame[i] >= 0x40 && frame[i] <= 0x7E)) ++i;
    } else if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r' && c != '\a') {
      lines.back() += c;
    }
  }
  // Removes every empty line: lines that held only erase sequences, and the empty tail after the
  // last line feed.
  std::erase(lines, std::string());
  return lines;
}

// The printable characters of a line as a terminal counts them: CJK ideographs take two columns.
int Printed(const std::string& line) {
  int columns = 0;
  // Decodes UTF-8 from each lead byte. A lead byte below 0x80 starts one byte, 0xF0 and up starts
  // four, 0xE0 and up starts three, and anything else starts two.
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<std::uint8_t>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // 0x7F >> length keeps the payload bits of a multi-byte lead. For three bytes the mask is 0x7F
    // >> 3 = 0x0F, so a lead of 0xE4 gives 0x4. Each continuation byte then shifts in its low six
    // bits.
    std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(line[i + k]) & 0x3F);
    // Only code points from U+4E00 to U+9FFF count as two columns. Every other character counts as
    // one.
    columns += cp >= 0x4E00 && cp <= 0x9FFF ? 2 : 1;
    i += length;
  }
  return columns;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search restarts one past each hit, so overlapping matches count: "aaa" holds "aa" twice.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The visible line of `frame` that holds `part`, or "".
std::string LineWith(const std::string& frame, const std::string& part) {
  // Returns the first matching line only. A slot name also appears in the failure panel, but the
  // panel comes after the rows, so the row is the one found.
  for (const std::string& line : Visible(frame))
    if (line.find(part) != std::string::npos) return line;
  return {};
}

// How many lines each cursor-up sequence of `frame` goes back.
std::vector<int> Ups(const std::string& frame) {
  std::vector<int> ups;
  // Collects the count of every ESC '[' digits 'A' sequence. Sequences ending in another letter,
  // such as colours ending in 'm', are passed over.
  for (std::size_t at = frame.find("\033["); at != std::string::npos; at = frame.find("\033[", at + 1)) {
    std::size_t end = at + 2;
    while (end < frame.size() && std::isdigit(static_cast<unsigned char>(frame[end]))) ++end;
    // An empty count means one, so "\033[A" gives 1 and "\033[3A" gives 3. std::stoi reads the
    // leading digits and stops at the 'A'.
    if (end < frame.size() && frame[end] == 'A') ups.push_back(end == at + 2 ? 1 : std::stoi(frame.substr(at + 2)));
  }
  return ups;
}

// The raw text of `frame` between the line feeds around `part`, control sequences and all.
std::string RawLineWith(const std::string& frame, const std::string& part) {
  // Only the first occurrence of `part` is used. The raw text keeps its colour sequences, which
  // the tests look for.
  const std::size_t at = frame.find(part);
  if (at == std::string::npos) return {};
  const std::size_t begin = frame.rfind('\n', at);
  const std::size_t end = frame.find('\n', at);
  // When no line feed follows the match, end is npos and the length is larger than what is left,
  // so substr takes the rest of the frame.
  return frame.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// Fills only the fields the view shows. Interrupted keeps its default, and the tests that need it
// set it themselves.
TUnitRecord Record(TUnitResult result, const std::string& sn, const std::string& reason = {},
                   const std::string& step = {}) {
  TUnitRecord r;
  r.Result = result;
  r.Sn = sn;
  r.Reason = reason;
  r.Step = step;
  return r;
}

// A view on a clock that only the test moves.
struct Fixture {
  // The clock starts at kStart and moves only when a test adds to `now`.
  TTime now = kStart;
  TStationView view;
  // The view's clock reads this fixture's own `now`, so every time the view asks for matches what
  // the test has set. `quiet` is passed straight to the view.
  explicit Fixture(bool quiet = false) : view([this] { return now; }, quiet) {}
  // Render is given the same `now` as the clock. A height of 0, as the tests use it, hides no
  // rows.
  std::string Frame(int width = 120, int height = 0) { return view.Render(width, now, height); }
};

TEST(StationView, EachStateHasItsRow) {
  Fixture f;
  f.view.UnitStarted(1, {"/rig/a", ""});
  f.view.UnitStep(1, "open", "");
  f.now += 2s;
  f.view.UnitStep(1, "identity", "");
  // A device with a by-id name is shown under that name, not under its node path.
  f.view.UnitStarted(2, {"/dev/ttyUSB1", "usb-FTDI_FT232R_A10K3C-if00-port0"});
  f.view.UnitStep(2, "firmware", "");
  EXPECT_TRUE(f.view.UnitProgress(2, 45));
  // UnitProgress reports true only when the percentage changes.
  EXPECT_FALSE(f.view.UnitProgress(2, 45)) << "the same percentage changes nothing";
  f.view.UnitStarted(3, {"/rig/c", ""});
  f.view.UnitStep(3, "apply", "SN-C");
  f.view.UnitStarted(4, {"/rig/d", ""});
  f.view.UnitStep(4, "calibrate-rf", "SN-D");
  f.view.UnitStarted(5, {"/rig/e", ""});
  f.view.UnitStarted(6, {"/rig/f", ""});
  f.view.UnitStarted(7, {"/rig/g", ""});
  f.now += 5s;
  f.view.UnitDone(5, Record(TUnitResult::Pass, "SN-E"));
  f.view.UnitDone(6, Record(TUnitResult::Fail, "SN-F", "2 values refused (APN, REGDT)"));
  // An Error with no SN shows as FAIL with "SN ?", and its reason reads "error in <step>:
  // <reason>".
  f.view.UnitDone(7, Record(TUnitResult::Error, "", "no answer to AT+SN?", "identity"));
  f.now += 3s;

  // The frame is taken 10 s after unit 1 started and 8 s after units 2 to 7 started. Units 5 to 7
  // finished at +7 s, so they show 0:05.
  const std::string frame = f.Frame();
  struct Row {
    std::string slot;
    std::vector<std::string> shows;
  };
  // The expected parts of each row, in the order the units started. Unit 4's time is not checked.
  const Row rows[] = {
      {"/rig/a", {"identity", "SN ?", "0:10"}},
      {"usb-FTDI_FT232R_A10K3C-if00-port0", {"firmware 45 %", "SN ?", "0:08"}},
      {"/rig/c", {"apply", "SN SN-C", "0:08"}},
      {"/rig/d", {"calibrate-rf", "SN SN-D"}},
      {"/rig/e", {"PASS", "SN SN-E", "0:05"}},
      {"/rig/f", {"FAIL", "SN SN-F", "0:05", "2 values refused (APN, REGDT)"}},
      {"/rig/g", {"FAIL", "SN ?", "error in identity: no answer to AT+SN?"}},
  };
  const std::vector<std::string> lines = Visible(frame);
  // The rows, the panel of the two failures, the totals.
  ASSERT_EQ(lines.size(), std::size(rows) + 3 + 1) << frame;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(lines[i]);
    // rfind(slot, 0) == 0 tests that the line begins with the slot name.
    EXPECT_EQ(lines[i].rfind(rows[i].slot, 0), 0u) << "rows stay in the order the slots came";
    for (const std::string& part : rows[i].shows) EXPECT_NE(lines[i].find(part), std::string::npos) << part;
  }
  EXPECT_EQ(lines[std::size(rows)], "last failures:");
  EXPECT_EQ(lines[std::size(rows) + 1], "  /rig/f  SN SN-F  2 values refused (APN, REGDT)");
  EXPECT_EQ(lines[std::size(rows) + 2], "  /rig/g  SN ?  error in identity: no answer to AT+SN?");
  // Three units, started at 2 s and done at 7 s: 3 in 5 s.
  EXPECT_EQ(lines.back(), "3 done: 1 passed, 2 failed  pass rate 33 %  2160 units/h");
  EXPECT_NE(RawLineWith(frame, "/rig/e").find("\033[32mPASS\033[0m"), std::string::npos);
  EXPECT_NE(RawLineWith(frame, "/rig/f").find("\033[31mFAIL\033[0m"), std::string::npos);
  // No colour sequence of any kind ("\033[3" prefix) may appear on a running row.
  EXPECT_EQ(RawLineWith(frame, "/rig/a").find("\033[3"), std::string::npos) << "a running unit is not coloured";

  // Running times go on, finished ones stay.
  f.now += 60s;
  const std::string later = f.Frame();
  // Unit 1 has now run 10 + 60 = 70 s, shown as 1:10.
  EXPECT_NE(LineWith(later, "/rig/a").find("1:10"), std::string::npos) << later;
  EXPECT_NE(LineWith(later, "/rig/e").find("0:05"), std::string::npos) << later;
  f.now += 2h;
  // Past an hour the time gains an hours field: 7270 s shows as 2:01:10.
  EXPECT_NE(LineWith(f.Frame(), "/rig/a").find("2:01:10"), std::string::npos);
}

TEST(StationView, ASlotKeepsItsResultUntilTheNextUnitAndWaitsWhenItsDeviceGoes) {
  Fixture f;
  f.view.UnitStarted(1, {"/rig/slot", ""});
  f.now += 4s;
  f.view.UnitDone(1, Record(TUnitResult::Pass, "FIRST"));
  f.now += 30s;
  // The row still shows PASS 30 s after the unit finished, with no other event in between.
  EXPECT_NE(LineWith(f.Frame(), "/rig/slot").find("PASS"), std::string::npos);

  f.view.DeviceGone("/rig/slot");
  std::string frame = f.Frame();
  std::string row = LineWith(frame, "/rig/slot");
  EXPECT_NE(row.find("waiting"), std::string::npos) << row;
  EXPECT_NE(row.find("last: PASS"), std::string::npos) << row;
  EXPECT_NE(row.find("SN FIRST"), std::string::npos) << row;
  // The shown time is the finished unit's 4 s, not the time since it started.
  EXPECT_NE(row.find("0:04"), std::string::npos) << "the last unit's time" << row;
  EXPECT_NE(RawLineWith(frame, "/rig/slot").find("\033[32mPASS"), std::string::npos);

  // The next module there takes the row.
  f.view.UnitStarted(2, {"/rig/slot", ""});
  f.view.UnitStep(2, "enter", "");
  frame = f.Frame();
  // One row and the totals. There were no failures, so there is no panel.
  ASSERT_EQ(Visible(frame).size(), 2u) << frame;
  row = LineWith(frame, "/rig/slot");
  EXPECT_NE(row.find("enter"), std::string::npos) << row;
  EXPECT_NE(row.find("SN ?"), std::string::npos) << row;
  EXPECT_EQ(row.find("PASS"), std::string::npos) << row;
  // The clock has not moved since unit 2 started, so its time is 0:00.
  EXPECT_NE(row.find("0:00"), std::string::npos) << row;

  // Events of a unit whose slot another unit has taken change nothing.
  f.view.UnitStep(1, "verify", "FIRST");
  EXPECT_EQ(LineWith(f.Frame(), "/rig/slot").find("verify"), std::string::npos);
}

TEST(StationView, AByIdNameThatComesLateNamesTheSlot) {
  Fixture f;
  f.view.UnitStarted(1, {"/dev/ttyUSB0", "usb-A-port0"});
  f.view.UnitDone(1, Record(TUnitResult::Fail, "ONE", "1 mismatch (APN)"));
  f.view.DeviceGone("/dev/ttyUSB0");
  // The same adapter again, its by-id link made a moment after its node.
  f.view.UnitStarted(2, {"/dev/ttyUSB0", ""});
  // Unit 2 has only the node path, so it gets its own row beside the finished "usb-A-port0" row.
  EXPECT_EQ(Visible(f.Frame()).size(), 5u) << "two rows, the panel, the totals";
  // Once the by-id name arrives, the two rows become one under that name.
  f.view.DeviceChanged({"/dev/ttyUSB0", "usb-A-port0"});
  f.view.UnitStep(2, "apply", "TWO");
  const std::vector<std::string> lines = Visible(f.Frame());
  ASSERT_EQ(lines.size(), 4u) << "one row for the slot, the panel, the totals";
  EXPECT_EQ(lines[0].rfind("usb-A-port0", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("apply"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("SN TWO"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[2], "  usb-A-port0  SN ONE  1 mismatch (APN)") << "the failure keeps the slot's name of its time";
  // One counted unit is fewer than three, so the units per hour show "-".
  EXPECT_EQ(lines[3], "1 done: 0 passed, 1 failed  pass rate 0 %  - units/h");
}

TEST(StationView, AFailureRingsTheBellOnceUnlessQuiet) {
  struct Case {
    bool quiet;
    TUnitResult result;
    bool interrupted;
    std::size_t bells;
  };
  const Case cases[] = {
      {false, TUnitResult::Fail, false, 1},  {false, TUnitResult::Error, false, 1},
      {false, TUnitResult::Pass, false, 0},  {true, TUnitResult::Fail, false, 0},
      {true, TUnitResult::Error, false, 0},  {false, TUnitResult::Error, true, 0},  // Ctrl+C cut it short
  };
  // For each case, a bell rings only for Fail or Error that is neither quiet nor interrupted.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "quiet " << c.quiet << " result " << static_cast<int>(c.result)
                                    << " interrupted " << c.interrupted);
    Fixture f(c.quiet);
    f.view.UnitStarted(1, {"/rig/a", ""});
    // A started unit alone rings nothing.
    EXPECT_EQ(Count(f.Frame(), "\a"), 0u);
    TUnitRecord record = Record(c.result, "X", "why", "apply");
    record.Interrupted = c.interrupted;
    f.view.UnitDone(1, record);
    EXPECT_EQ(Count(f.Frame(), "\a"), c.bells);
    // A second frame with no new failure carries no bell.
    EXPECT_EQ(Count(f.Frame(), "\a"), 0u) << "once per unit, not per frame";
  }

  // Two units failing between two frames: two bells.
  Fixture f;
  f.view.UnitStarted(1, {"/rig/a", ""});
  f.view.UnitStarted(2, {"/rig/b", ""});
  f.view.UnitDone(1, Record(TUnitResult::Fail, "A", "1 mismatch (APN)"));
  // The record of unit 2 says Pass, but because it was not recorded the view must show it as a
  // failure.
  f.view.UnitNotRecorded(2, Record(TUnitResult::Pass, "B"));
  const std::string frame = f.Frame();
  EXPECT_EQ(Count(frame, "\a"), 2u);
  // A unit whose record could not be written fails and counts as nothing.
  EXPECT_NE(LineWith(frame, "/rig/b").find("FAIL"), std::string::npos) << frame;
  EXPECT_NE(LineWith(frame, "/rig/b").find("not recorded"), std::string::npos) << frame;
  // Only unit 1 is counted, so the failure that was not recorded adds neither to passed nor to
  // failed.
  EXPECT_NE(frame.find("1 done: 0 passed, 1 failed"), std::string::npos) << frame;
}

TEST(StationView, NoLineIsWiderThanTheTerminal) {
  Fixture f;
  // A very long by-id name, used to force the slot column to be cut.
  f.view.UnitStarted(1, {"/dev/ttyUSB0", "usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_0001A2B3C4D5-if00-port0"});
  f.view.UnitStarted(2, {"/rig/b", ""});
  f.view.UnitStarted(3, {"/rig/c", ""});
  f.view.UnitStep(3, "firmware", "");
  f.view.UnitProgress(3, 100);
  f.view.UnitStarted(4, {"/rig/d", ""});
  f.view.UnitDone(1, Record(TUnitResult::Fail, "SN-0001A2B3C4D5-LONG",
                            "12 values refused (APN, REGDT, HEARTTM, HEARTDT, SOCKA, SOCKB, UARTFT, STMSG, CMDPW, "
                            "SOCKAEN, SOCKBEN, HEARTEN)"));
  // The SN's bytes are not UTF-8 as given. Further down, the row is expected to show them as UTF-8
  // text.
  f.view.UnitDone(2, Record(TUnitResult::Pass, "\xB2\xE2\xCA\xD4\xC9\xE8\xB1\xB8"));  // GBK: 测试设备
  f.view.UnitDone(4, Record(TUnitResult::Error, "", "the device went away", "apply"));
  // Unit 4's device goes away after its error, so its row waits and keeps its last result.
  f.view.DeviceGone("/rig/d");

  for (const int width : {20, 40, 80, 200}) {
    SCOPED_TRACE(width);
    const std::string frame = f.Frame(width);
    const std::vector<std::string> lines = Visible(frame);
    ASSERT_GE(lines.size(), 5u) << frame;
    // Each line must be strictly narrower than the width, so the last column stays empty.
    for (const std::string& line : lines) EXPECT_LT(Printed(line), width) << '"' << line << '"';
    // There is exactly one line feed per visible line, so no cut text can carry a line feed into
    // the frame.
    EXPECT_EQ(Count(frame, "\n"), lines.size()) << "no line break hides in a cut text";
  }

  // 80 columns: the reason is cut first; the state and the other columns stay whole.
  std::string row = LineWith(f.Frame(80), "FAIL");
  EXPECT_NE(row.find("12 values"), std::string::npos) << row;
  // At 80 columns the reason loses its tail, including "HEARTEN)", and ends in "...".
  EXPECT_EQ(row.find("HEARTEN)"), std::string::npos) << row;
  EXPECT_TRUE(row.ends_with("...")) << row;
  EXPECT_NE(row.find("SN SN-0001A2B3C4D5-LONG"), std::string::npos) << row;
  // The state keeps its colour when the reason beside it is cut.
  EXPECT_NE(RawLineWith(f.Frame(80), "12 values").find("\033[31mFAIL\033[0m"), std::string::npos);
  // Then the slot names, keeping their end, which tells the slots apart.
  row = Visible(f.Frame(60))[0];
  // At 60 columns the slot name is cut from its front, so the row starts with "...".
  EXPECT_EQ(row.rfind("...", 0), 0u) << row;
  EXPECT_NE(row.find("port0  FAIL"), std::string::npos) << row;
  // Wide characters take two columns: the SN of 4 ideographs takes 8, and
  // the column after it stays in line.
  const std::vector<std::string> lines = Visible(f.Frame(200));
  EXPECT_NE(lines[1].find("SN 测试设备"), std::string::npos) << lines[1];
  // All four units started at kStart and the clock never moved, so each row shows 0:00. The
  // printed width before it must be the same on each row.
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(Printed(lines[i].substr(0, lines[i].find("0:00"))), Printed(lines[0].substr(0, lines[0].find("0:00"))))
        << lines[i];
  // At 200 columns the names are whole.
  EXPECT_FALSE(LineWith(f.Frame(200), "usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_0001A2B3C4D5-if00-port0").empty());

  // The panel under the rows keeps each failure's whole reason, wrapped.
  for (const int width : {40, 80}) {
    SCOPED_TRACE(width);
    const std::vector<std::string> frame = Visible(f.Frame(width));
    const auto head = std::find(frame.begin(), frame.end(), "last failures:");
    ASSERT_NE(head, frame.end());
    // The panel's head sits at index 4, right under the four slot rows.
    ASSERT_EQ(head - frame.begin(), 4) << "under the four rows";
    std::string panel;
    // Stops before the last line, which holds the totals. The wrapped pieces are joined with
    // spaces so the whole reason can be searched.
    for (auto line = head + 1; line + 1 != frame.end(); ++line) {
      EXPECT_TRUE(line->starts_with("  ")) << *line;
      EXPECT_NE(line->find_first_not_of(' '), std::string::npos) << "no line of spaces alone";
      if (line->find_first_not_of(' ') != std::string::npos) panel += line->substr(line->find_first_not_of(' ')) + " ";
    }
    EXPECT_NE(panel.find("12 values refused (APN, REGDT, HEARTTM, HEARTDT, SOCKA, SOCKB, UARTFT, STMSG, CMDPW, "
                         "SOCKAEN, SOCKBEN, HEARTEN)"),
              std::string::npos)
        << panel;
    EXPECT_NE(panel.find("SN SN-0001A2B3C4D5-LONG"), std::string::npos) << panel;
    EXPECT_NE(panel.find("/rig/d  SN ?  error in apply: the device went away"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("PASS"), std::string::npos) << "only failures";
  }
  // At 20 columns the panel is left out altogether.
  EXPECT_EQ(Count(f.Frame(20), "last failures:"), 0u) << "too narrow to read a reason in";
}

TEST(StationView, ThePanelKeepsTheLastThreeFailuresAndGivesWayFirstOnALowTerminal) {
  Fixture f;
  for (int unit = 1; unit <= 5; ++unit) {
    f.view.UnitStarted(unit, {"/rig/" + std::to_string(unit), ""});
    f.view.UnitDone(unit, Record(TUnitResult::Fail, "S" + std::to_string(unit), "mismatch " + std::to_string(unit)));
  }
  TUnitRecord interrupted = Record(TUnitResult::Error, "S6", "interrupted", "apply");
  interrupted.Interrupted = true;
  f.view.UnitStarted(6, {"/rig/6", ""});
  // The interrupted unit ends last, so it takes no place among the kept failures.
  f.view.UnitDone(6, interrupted);
  std::vector<std::string> lines = Visible(f.Frame(80));
  // Six rows, plus the panel's head and three failures, plus the totals: 11 lines.
  ASSERT_EQ(lines.size(), 6u + 4u + 1u) << "six rows, the panel of three, the totals";
  EXPECT_EQ(lines[6], "last failures:");
  EXPECT_EQ(lines[7], "  /rig/3  SN S3  mismatch 3") << "the oldest are gone";
  EXPECT_EQ(lines[9], "  /rig/5  SN S5  mismatch 5") << "the interrupted unit is no failure";
  // Lower terminals: the panel keeps what fits of its newest failures, the rows all stay.
  lines = Visible(f.Frame(80, 9));
  // The height counts the cursor's line. At 9, the six rows, the totals and the cursor's line
  // leave one line, too few for a head and a failure.
  ASSERT_EQ(lines.size(), 7u) << "no room for a failure: no panel";
  EXPECT_EQ(lines[5].rfind("/rig/6", 0), 0u);
  EXPECT_EQ(lines[6].rfind("6 done", 0), 0u);
  // At 10 there are two spare lines: the head and the newest failure.
  lines = Visible(f.Frame(80, 10));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[7], "  /rig/5  SN S5  mismatch 5") << "the newest failure kept";
}

TEST(StationView, UnitsPerHourComeAfterThreeUnitsOverTheTimeTheLastTenTook) {
  struct Span {
    // Negative starts fall before kStart, which lies 100 h after the clock's epoch, so they are
    // still valid times.
    std::chrono::seconds start;  // since kStart
    std::chrono::seconds end;
    bool interrupted = false;
  };
  struct Case {
    const char* what;
    std::vector<Span> units;
    std::chrono::seconds now;
    const char* rate;
  };
  const std::vector<Span> twelve = [] {
    // Two slow units first, then ten of a minute each.
    std::vector<Span> units{{-3600s, 0s}, {-3600s, 0s}};
    for (int i = 0; i < 10; ++i) units.push_back({std::chrono::seconds(60 * i), std::chrono::seconds(60 * i + 60)});
    return units;
  }();
  const Case cases[] = {
      {"nothing done yet", {}, 90s, "- units/h"},
      {"two units say too little", {{0s, 12s}, {12s, 24s}}, 24s, "- units/h"},
      {"three units of a minute, one after the other", {{0s, 60s}, {60s, 120s}, {120s, 180s}}, 180s, "60 units/h"},
      {"an idle hour after them changes nothing", {{0s, 60s}, {60s, 120s}, {120s, 180s}}, 3780s, "60 units/h"},
      {"four slots side by side", {{0s, 60s}, {0s, 60s}, {0s, 60s}, {0s, 60s}}, 60s, "240 units/h"},
      {"only the last ten count", twelve, 600s, "60 units/h"},
      {"interrupted units count for nothing",
       {{0s, 60s}, {60s, 120s}, {120s, 180s}, {180s, 181s, true}, {181s, 182s, true}},
       182s,
       "60 units/h"},
      {"two units and an interrupted one: still too few", {{0s, 60s}, {60s, 120s}, {120s, 121s, true}}, 121s,
       "- units/h"},
      {"three units within a second: one second", {{0s, 0s}, {0s, 0s}, {0s, 0s}}, 0s, "10800 units/h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    int unit = 0;
    for (const Span& span : c.units) {
      f.now = kStart + span.start;
      f.view.UnitStarted(++unit, {"/rig/" + std::to_string(unit), ""});
      f.now = kStart + span.end;
      // Ordinary spans pass. Interrupted ones are errors with the flag set, and only for them does
      // the reason matter.
      TUnitRecord record = Record(span.interrupted ? TUnitResult::Error : TUnitResult::Pass, "S", "interrupted");
      record.Interrupted = span.interrupted;
      f.view.UnitDone(unit, record);
    }
    f.now = kStart + c.now;
    const std::vector<std::string> lines = Visible(f.Frame());
    ASSERT_FALSE(lines.empty());
    // The rate ends the totals line, after two spaces.
    EXPECT_TRUE(lines.back().ends_with(std::string("  ") + c.rate)) << lines.back();
  }
}

TEST(StationView, ThePassRateIsRoundedAndAbsentBeforeTheFirstUnit) {
  Fixture f;
  // With no unit done, the pass rate shows as "-".
  EXPECT_EQ(Visible(f.Frame()).back(), "0 done: 0 passed, 0 failed  pass rate -  - units/h");
  const TUnitResult results[] = {TUnitResult::Pass, TUnitResult::Pass, TUnitResult::Fail};
  int unit = 0;
  for (const TUnitResult result : results) {
    f.view.UnitStarted(++unit, {"/rig/a", ""});
    // Three units of 20 s run back to back, from 0 to 60 s.
    f.now += 20s;
    f.view.UnitDone(unit, Record(result, "S", "1 mismatch (APN)"));
  }
  f.now += 60s;
  // 2 of 3 is 66.7 %, rounded to 67 %. Three units in 60 s is 180 per hour; the 60 idle seconds
  // after them do not count.
  EXPECT_EQ(Visible(f.Frame()).back(), "3 done: 2 passed, 1 failed  pass rate 67 %  180 units/h");
}

TEST(StationView, AnInterruptedUnitIsNeitherPassedNorFailed) {
  Fixture f;
  f.view.UnitStarted(1, {"/rig/a", ""});
  f.view.UnitStarted(2, {"/rig/b", ""});
  f.view.UnitStarted(3, {"/rig/c", ""});
  f.view.UnitDone(1, Record(TUnitResult::Pass, "A"));
  f.view.UnitDone(2, Record(TUnitResult::Fail, "B", "1 mismatch (APN)"));
  TUnitRecord cut = Record(TUnitResult::Error, "C", "interrupted", "verify");
  cut.Interrupted = true;
  f.view.UnitDone(3, cut);
  const std::string frame = f.Frame();
  const std::string row = LineWith(frame, "/rig/c");
  EXPECT_NE(row.find("interrupted  SN C"), std::string::npos) << row;
  EXPECT_NE(row.find("in verify"), std::string::npos) << row;
  // An interrupted unit is never shown as FAIL. It shows "interrupted", in yellow.
  EXPECT_EQ(row.find("FAIL"), std::string::npos) << row;
  EXPECT_NE(RawLineWith(frame, "/rig/c").find("\033[33minterrupted\033[0m"), std::string::npos) << frame;
  // The pass rate leaves the interrupted unit out: 1 of 2 is 50 %. Two counted units are too few
  // for a rate.
  EXPECT_EQ(Visible(frame).back(), "3 done: 1 passed, 1 failed, 1 interrupted  pass rate 50 %  - units/h");
  const std::vector<std::string> lines = Visible(frame);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("/rig/c") != std::string::npos; }),
            1)
      << "not in the panel of failures: " << frame;
  // /rig/b shows twice, once in its row and once in the panel. /rig/c shows only in its row.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("/rig/b") != std::string::npos; }),
            2)
      << frame;
  // Its slot's device gone: "last: interrupted".
  f.view.DeviceGone("/rig/c");
  EXPECT_NE(LineWith(f.Frame(), "/rig/c").find("waiting  SN C"), std::string::npos);
  EXPECT_NE(LineWith(f.Frame(), "/rig/c").find("last: interrupted in verify"), std::string::npos)
      << LineWith(f.Frame(), "/rig/c");
}

TEST(StationView, TheFirmwareStepCountsTheSecondsItWaitsForTheBootLoaderThenTheBlocksInPerCent) {
  Fixture f;
  f.view.UnitStarted(1, {"/rig/a", ""});
  f.now += 2s;
  f.view.UnitStep(1, "firmware", "");
  EXPECT_NE(LineWith(f.Frame(), "/rig/a").find("waiting for the boot loader (0s)"), std::string::npos)
      << f.Frame();
  f.now += 4s;
  std::string row = LineWith(f.Frame(), "/rig/a");
  // The waiting seconds count from the step's start at +2 s, so at +6 s they read 4s.
  EXPECT_NE(row.find("waiting for the boot loader (4s)"), std::string::npos) << "counted from the step's start: " << row;
  EXPECT_NE(row.find("0:06"), std::string::npos) << "the unit's time goes on from its start" << row;
  // The boot loader asked for the first block.
  EXPECT_TRUE(f.view.UnitProgress(1, 0));
  row = LineWith(f.Frame(), "/rig/a");
  EXPECT_NE(row.find("firmware 0 %"), std::string::npos) << row;
  EXPECT_EQ(row.find("waiting"), std::string::npos) << row;
  EXPECT_TRUE(f.view.UnitProgress(1, 37));
  EXPECT_NE(LineWith(f.Frame(), "/rig/a").find("firmware 37 %"), std::string::npos);
  // Another step tells no seconds of waiting.
  f.view.UnitStep(1, "identity", "");
  f.now += 3s;
  row = LineWith(f.Frame(), "/rig/a");
  // Only the step's name is shown, followed by the column gap.
  EXPECT_NE(row.find("identity  "), std::string::npos) << row;
  EXPECT_EQ(row.find("waiting"), std::string::npos) << row;
}

TEST(StationView, AResizeLeavesNoStaleLine) {
  // From 120 columns to 50, 30 and back to 100, on a terminal that wraps
  // its lines anew, with text above the view that must stay.
  Fixture f;
  // A terminal model 120 columns wide. The JSON line played first stands for output above the view
  // that must survive every redraw.
  test::TerminalScreen screen(120);
  screen.Play("{\"unit\":0}\n");
  f.view.UnitStarted(1, {"/rig/a-slot-with-a-rather-long-name-for-the-test", ""});
  f.view.UnitStep(1, "apply", "SN-A-0123456789");
  f.view.UnitStarted(2, {"/rig/b", ""});
  f.view.UnitDone(2, Record(TUnitResult::Fail, "SN-B", "3 values refused (APN, REGDT, HEARTTM) and a long tail of text"));
  screen.Play(f.Frame(120));
  // 100 comes twice, so the second pass redraws at an unchanged width right after a resize.
  for (const int width : {50, 30, 100, 100}) {
    SCOPED_TRACE(width);
    screen.Resize(static_cast<std::size_t>(width));
    const std::string frame = f.Frame(width);
    screen.Play(frame);
    std::vector<std::string> expected = {"{\"unit\":0}"};
    for (const std::string& line : Visible(frame)) expected.push_back(line);
    // After each frame the screen holds exactly the line above plus the frame's visible lines.
    EXPECT_EQ(screen.Lines(), expected) << frame;
    // Row() counts from zero, so a value equal to the number of lines puts the cursor on the line
    // under the frame.
    EXPECT_EQ(screen.Row(), static_cast<int>(expected.size())) << "the cursor under the frame";
  }
  // Erased after a resize: the text above stays, nothing of the frame.
  screen.Resize(40);
  // Erase is given the new width of 40, while the frame on the screen was drawn at 100 columns.
  screen.Play(f.view.Erase(40));
  EXPECT_EQ(screen.Lines(), std::vector<std::string>{"{\"unit\":0}"});
  EXPECT_EQ(screen.Row(), 1);
}

TEST(StationView, ARedrawGoesBackOverExactlyThePreviousFrame) {
  Fixture f;
  test::TerminalScreen screen;
  screen.Play("dtuctl: watching /rig for modules; Ctrl+C ends\n");
  const std::string first = f.Frame();
  // The first frame has no earlier frame to go back over.
  EXPECT_EQ(Ups(first), std::vector<int>{}) << "nothing to go back over at first";
  screen.Play(first);

  f.view.UnitStarted(1, {"/rig/a", ""});
  f.view.UnitStep(1, "apply", "SN-A-WITH-A-LONG-NAME");
  std::string frame = f.Frame();
  // The first frame was the totals alone, so the redraw climbs one line.
  EXPECT_EQ(frame.rfind("\r\033[1A", 0), 0u) << "back over the one line before";
  EXPECT_EQ(Ups(frame), std::vector<int>{1});
  screen.Play(frame);
  f.view.UnitStarted(2, {"/rig/b", ""});
  frame = f.Frame();
  EXPECT_EQ(frame.rfind("\r\033[2A", 0), 0u);
  screen.Play(frame);
  f.now += 3s;
  f.view.UnitDone(1, Record(TUnitResult::Pass, "A"));  // a shorter SN than the frame before showed
  frame = f.Frame();
  // Three lines now, two rows and the totals, so the next frame climbs three.
  EXPECT_EQ(frame.rfind("\r\033[3A", 0), 0u);
  screen.Play(frame);
  std::vector<std::string> expected = {"dtuctl: watching /rig for modules; Ctrl+C ends"};
  for (const std::string& line : Visible(frame)) expected.push_back(line);
  // The SN "A" is shorter than the one shown before, yet no leftover characters remain on the
  // screen.
  EXPECT_EQ(screen.Lines(), expected) << "each line of the frame before is overwritten whole";
  // The line above plus three frame lines put the cursor on row 4.
  EXPECT_EQ(screen.Row(), 4) << "the cursor under the frame";

  // A frame of fewer lines (a lower window) clears what is left below it.
  frame = f.view.Render(120, f.now, 3);
  // A height of 3 leaves two visible lines once the cursor's line is taken.
  ASSERT_EQ(Visible(frame).size(), 2u) << frame;
  screen.Play(frame);
  expected.resize(1);
  for (const std::string& line : Visible(frame)) expected.push_back(line);
  EXPECT_EQ(screen.Lines(), expected);
  // The lines of the taller frame that had no counterpart are cleared, and the cursor ends under
  // the shorter frame.
  EXPECT_EQ(screen.Row(), 3);

  // Text that goes above the view: the frame is erased, the text written
  // there, and the next frame drawn below it, going back over nothing.
  screen.Play(f.view.Erase());
  // After Erase, the cursor is back on the row where the frame began.
  EXPECT_EQ(screen.Row(), 1);
  screen.Play("{\"unit\":1}\n");
  frame = f.Frame();
  // After Erase, the next frame climbs nothing, so the text written in between stays.
  EXPECT_EQ(Ups(frame), std::vector<int>{}) << frame;
  screen.Play(frame);
  expected.resize(1);
  expected.push_back("{\"unit\":1}");
  for (const std::string& line : Visible(frame)) expected.push_back(line);
  EXPECT_EQ(screen.Lines(), expected);
}

TEST(StationView, ALowTerminalShowsTheRunningSlotsFirst) {
  Fixture f;
  // Slots 1 to 3 pass and their devices go, so they wait. Slots 4 to 6 keep running.
  for (int unit = 1; unit <= 6; ++unit) {
    f.view.UnitStarted(unit, {"/rig/" + std::to_string(unit), ""});
    if (unit <= 3) {
      f.view.UnitDone(unit, Record(TUnitResult::Pass, "S"));
      f.view.DeviceGone("/rig/" + std::to_string(unit));
    }
  }
  // 6 lines high: 4 lines beside the totals and the cursor's line, one of
  // them telling how many slots are not shown.
  std::vector<std::string> lines = Visible(f.Frame(80, 6));
  // Six lines, less the totals and the cursor's line, leave 4. Three are used for the running
  // slots and one for the count of the three waiting ones.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("/rig/4", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2].rfind("/rig/6", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "+3 more slot(s)");
  EXPECT_EQ(lines[4].rfind("3 done", 0), 0u);
  // Too low even for the running ones: the first of them, and how many more.
  lines = Visible(f.Frame(80, 4));
  // At a height of 4, two lines are left: the first running slot, and a count of the other five.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("/rig/4", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "+5 more slot(s)");
  lines = Visible(f.Frame(80, 2));
  // At a height of 2, only the totals remain.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("3 done", 0), 0u);
}

}  // namespace
}  // namespace dtu::cli
