// The firmware upgrade end to end: the serial component and the connection
// control on a pseudo-terminal, TFirmwareUpgrade wired to them as the window
// wires it, against dtusim's boot loader. Malformed boot loader output that
// dtusim never produces is written by the test on a bare pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "BootLoader.h"
#include "Crc16.h"
#include "SimSession.h"
#include "XModemReceiver.h"
#include "common/ManualLoop.h"
#include "common/RealTimeTimers.h"
#include "common/TempDir.h"
#include "serial/Comm.h"
#include "serial/CommControl.h"
#include "session/TextPort.h"
#include "upgrade/FirmwareUpgrade.h"

namespace dtu::test {
namespace {

using sim::kBootMenu;
using sim::kTransferDone;
using sim::kUpdateConfirmed;
using sim::kUpdateQuestion;
using sim::test::kSimProgram;
using sim::test::kWaitMs;

// Generous for a whole transfer on a loaded machine under sanitizers.
constexpr int kTransferWaitMs = 90000;

std::string RandomImage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// What the boot loader keeps: the image padded with 0x1A to whole blocks.
std::string Padded(std::string image) {
  if (image.size() % 128 != 0) image.append(128 - image.size() % 128, '\x1A');
  return image;
}

// The saved image is `image` padded; on a mismatch, says where it begins
// rather than printing both images.
::testing::AssertionResult IsPaddedImage(const std::string& saved, const std::string& image) {
  const std::string padded = Padded(image);
  if (saved == padded) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < saved.size() && at < padded.size() && saved[at] == padded[at]) ++at;
  return ::testing::AssertionFailure() << "saved " << saved.size() << " bytes, expected " << padded.size()
                                       << " (the image padded); first difference at byte " << at;
}

// ---------------------------------------------------------------- the tool

enum class LogKind { Received, Sent, Info, Error };

class LogLines : public IDialogLog {
 public:
  void LogReceived(std::string_view text) override { lines.emplace_back(LogKind::Received, std::string(text)); }
  void LogSent(std::string_view text) override { lines.emplace_back(LogKind::Sent, std::string(text)); }
  void LogInfo(std::string_view text) override { lines.emplace_back(LogKind::Info, std::string(text)); }
  void LogError(std::string_view text) override { lines.emplace_back(LogKind::Error, std::string(text)); }

  // Index of the first such line at or after `from`; -1 when there is none.
  int IndexOf(LogKind kind, std::string_view text, int from = 0) const {
    for (std::size_t i = static_cast<std::size_t>(from < 0 ? 0 : from); i < lines.size(); ++i)
      if (lines[i].first == kind && lines[i].second == text) return static_cast<int>(i);
    return -1;
  }
  // Index of the first such line that contains `piece`; -1 when there is none.
  int IndexOfContaining(LogKind kind, std::string_view piece) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].first == kind && lines[i].second.find(piece) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
  int Count(LogKind kind, std::string_view text) const {
    int n = 0;
    for (const auto& [k, t] : lines) n += k == kind && t == text;
    return n;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& [k, t] : lines)
      if (k == LogKind::Error) errors.push_back(t);
    return errors;
  }

  std::vector<std::pair<LogKind, std::string>> lines;
};

// The tool's side: serial component, connection control and the upgrade,
// with the seams the window gives it. Every received block goes to the
// upgrade first; what it leaves belongs to the AT dialogue and is kept.
// Texts are the catalogue keys (no language table is loaded).
class ToolRig {
 public:
  ToolRig() {
    UpgradeSeams seams;
    seams.WritePortData = [this](const std::uint8_t* data, std::size_t length) {
      const bool handed = cm1.WritePortData(data, static_cast<std::uint16_t>(length));
      if (!handed) ++failedWrites;
      return handed;
    };
    seams.SetTransferLine = [this](bool on) {
      control.SetTransferLine(on);
      transferIntervals.push_back(cm1.ReadIntervalTimeout());
    };
    seams.SendText = [this](std::string_view text) { port.SendText(text); };
    seams.LastSentText = [this] { return control.LastSentText(); };
    seams.PortIsOpen = [this] { return control.PortIsOpen(); };
    seams.SetProgressVisible = [this](bool visible) { progressVisible = visible; };
    seams.SetProgressTotal = [this](int total) { progressTotal = total; };
    seams.SetProgressPosition = [this](int position) { progressPosition = position; };
    seams.RestartAfterUpgrade = [] { return true; };
    seams.ShowDataStream = [] { return false; };
    upgrade = std::make_unique<TFirmwareUpgrade>(std::move(seams), log, timers);
    control.OnReceive = [this](const char* buffer, std::uint16_t length) {
      const std::string_view rx(buffer, length);
      blocks.emplace_back(rx);
      if (!upgrade->DispatchUpgradeBlock(rx)) dialogueBlocks.emplace_back(rx);
    };
  }

  // Opens the port as the toolbar would: 115200 baud (or `baud`), 8 data bits, 1 stop bit, no parity.
  bool Open(const std::string& path, std::uint32_t baud = 115200) {
    control.Line.Port = path;
    control.Line.Baud = baud;
    return control.OpenComPort();
  }
  // The button, then the file chosen in the dialog.
  bool SelectImage(const std::string& path) { return upgrade->BeginImageSelection() && upgrade->OpenImage(path); }

  bool RunUntil(const std::function<bool()>& done, int timeoutMs) { return main.RunUntil(done, timeoutMs); }
  void RunFor(int ms) { RunUntil([] { return false; }, ms); }
  bool Succeeded() const { return log.IndexOf(LogKind::Info, "info_FwUpOver") >= 0; }
  bool RunToSuccess() { return RunUntil([this] { return Succeeded(); }, kTransferWaitMs); }
  TUpgradeState State() const { return upgrade->UpgradeState(); }

  ManualMainThread main;
  RealTimeTimerFactory timers{main};
  LogLines log;
  TComm cm1{main};
  TCommControl control{cm1};
  TCommTextPort port{control, log};  // the handshake answers, logged as sent

  bool progressVisible = false;
  int progressTotal = -1;
  int progressPosition = -1;
  int failedWrites = 0;
  std::vector<std::uint32_t> transferIntervals;  // the read interval after each switch of the transfer line
  std::vector<std::string> blocks;          // every block the component delivered
  std::vector<std::string> dialogueBlocks;  // the blocks the upgrade did not take
  std::unique_ptr<TFirmwareUpgrade> upgrade;
};

// ---------------------------------------------------------------- the wire

// One thing that crossed the line, from dtusim's transcript: the tool's output
// cut into XModem frames (a whole block, or a single byte: EOT, a key), the
// module's chunks as it wrote them, and the module's notes.
struct WireEvent {
  enum Kind { ToModule, FromModule, Note } kind;
  std::string bytes;
};

std::vector<WireEvent> ReadWire(const std::string& transcriptPath) {
  std::vector<WireEvent> events;
  std::istringstream lines(ReadFileBytes(transcriptPath));
  std::string block;  // a block the tool's output has begun
  for (std::string line; std::getline(lines, line);) {
    const std::size_t kindAt = line.find(' ');
    if (kindAt == std::string::npos) continue;
    const std::size_t textAt = line.find(' ', kindAt + 1);
    const std::string kind = line.substr(kindAt + 1, textAt == std::string::npos ? std::string::npos : textAt - kindAt - 1);
    const std::string bytes = textAt == std::string::npos ? std::string() : simpeer::UnescapeTranscript(line.substr(textAt + 1));
    if (kind == "TX") {
      events.push_back({WireEvent::FromModule, bytes});
    } else if (kind == "NOTE") {
      events.push_back({WireEvent::Note, bytes});
    } else if (kind == "RX") {
      for (char byte : bytes) {
        if (block.empty() && byte != sim::kSoh) {
          events.push_back({WireEvent::ToModule, std::string(1, byte)});
          continue;
        }
        block += byte;
        if (block.size() == sim::kBlockSize) {
          events.push_back({WireEvent::ToModule, block});
          block.clear();
        }
      }
    }
  }
  if (!block.empty()) events.push_back({WireEvent::ToModule, block});  // cut short: shows up in the checks
  return events;
}

std::vector<std::string> ToolFrames(const std::vector<WireEvent>& events) {
  std::vector<std::string> frames;
  for (const auto& e : events)
    if (e.kind == WireEvent::ToModule) frames.push_back(e.bytes);
  return frames;
}

// The tool's frames after its "Y": the transfer and what follows it.
// What the tool sent after its last "Y" in front of the first block: a menu
// that the boot loader repeated while a loaded machine kept the tool from
// answering in time gets its "F" and "Y" again, which is no part of the
// transfer.
std::vector<std::string> TransferFrames(const std::vector<WireEvent>& events) {
  std::vector<std::string> frames = ToolFrames(events);
  std::size_t start = frames.size();
  for (std::size_t i = 0; i < frames.size() && frames[i].size() != 133; ++i)
    if (frames[i] == "Y") start = i + 1;
  if (start == frames.size()) return {};
  return {frames.begin() + static_cast<std::ptrdiff_t>(start), frames.end()};
}

// The module's first chunk after the tool's `n`-th frame equal to `frame`.
std::string AnswerTo(const std::vector<WireEvent>& events, const std::string& frame, int n = 1) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind != WireEvent::ToModule || events[i].bytes != frame || --n > 0) continue;
    for (std::size_t j = i + 1; j < events.size(); ++j)
      if (events[j].kind == WireEvent::FromModule) return events[j].bytes;
    return {};
  }
  return {};
}

bool HasNote(const std::vector<WireEvent>& events, std::string_view piece) {
  for (const auto& e : events)
    if (e.kind == WireEvent::Note && e.bytes.find(piece) != std::string::npos) return true;
  return false;
}

const std::string Eot(1, sim::kEot);

// The block as XModem-CRC frames it: SOH, number, complement, data, CRC high, low.
std::string Block(std::uint8_t number, std::string_view data) {
  std::string block;
  block += sim::kSoh;
  block += static_cast<char>(number);
  block += static_cast<char>(255 - number);
  block += data;
  const std::uint16_t crc = sim::XModemCrc16(data);
  block += static_cast<char>(crc >> 8);
  block += static_cast<char>(crc & 0xFF);
  return block;
}

// The block that carries the image's piece `piece` (counted from 1).
std::string BlockOfPiece(const std::string& image, std::size_t piece) {
  return Block(static_cast<std::uint8_t>(piece), Padded(image).substr((piece - 1) * 128, 128));
}

// Readable names of the tool's frames, for comparisons that print well:
// "block N = piece K" when number, complement and CRC are right and the data
// is the K-th 128-byte piece of the padded image (counted from 1); "EOT"; a
// key as itself; anything else says what is wrong with it.
std::vector<std::string> Describe(const std::vector<std::string>& frames, const std::string& image) {
  const std::string padded = Padded(image);
  std::vector<std::string> names;
  for (const auto& f : frames) {
    if (f == Eot) {
      names.emplace_back("EOT");
    } else if (f.size() == 1 && f[0] >= 0x20 && f[0] < 0x7F) {
      names.push_back(f);
    } else if (f.size() != sim::kBlockSize || f[0] != sim::kSoh) {
      names.push_back("odd frame of " + std::to_string(f.size()) + " bytes");
    } else {
      const auto number = static_cast<unsigned char>(f[1]);
      const std::string_view data = std::string_view(f).substr(3, 128);
      std::string name = "block " + std::to_string(number);
      if (static_cast<unsigned char>(f[2]) != 255 - number) name += " with a wrong complement";
      if (f.substr(131) != Block(0, data).substr(131)) name += " with a wrong CRC";
      std::size_t piece = 0;
      for (std::size_t at = 0; at < padded.size() && piece == 0; at += 128)
        if (std::string_view(padded).substr(at, 128) == data) piece = at / 128 + 1;
      names.push_back(name + (piece > 0 ? " = piece " + std::to_string(piece) : " = data not in the image"));
    }
  }
  return names;
}

// The names of a clean transfer of pieces `first` to `last`: block numbers
// follow the pieces, 255 is followed by 0.
std::vector<std::string> Pieces(std::size_t first, std::size_t last) {
  std::vector<std::string> names;
  for (std::size_t piece = first; piece <= last; ++piece)
    names.push_back("block " + std::to_string(piece % 256) + " = piece " + std::to_string(piece));
  return names;
}

// The names one per line, for a failure message.
std::string Lines(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += name + "\n";
  return text;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---------------------------------------------------------------- dtusim runs

// dtusim in its boot loader, saving what it receives, and the tool on its port.
struct DtusimUpgrade {
  TempDir dir;
  simpeer::SimProcess sim;
  std::string imagePath = dir.File("firmware.bin");
  std::string savedPath = dir.File("saved.bin");
  std::string transcriptPath = dir.File("transcript.txt");
  ToolRig tool;  // after the process: its port closes first

  // The port opens once the power-on menu has gone out to nobody (the
  // transcript says so), so only the menu for the new peer arrives, however
  // loaded the machine: two menus in two blocks would each be answered, and
  // on a slow line the question could follow a menu in one block and go
  // unanswered.
  //
  // The boot loader repeats its request after a minute only (a test may set
  // its own 'C' interval after): a request repeated while a loaded machine
  // kept block 1 from it starts the transfer over, as it must, and two
  // transfers would follow where one was meant.
  bool Start(const std::vector<std::string>& options, const std::string& baud = "115200") {
    std::vector<std::string> args = {"--boot", "--image", savedPath, "--transcript", transcriptPath,
                                     "--c-interval", "60000"};
    args.insert(args.end(), options.begin(), options.end());
    if (!sim.Start(kSimProgram, args, kWaitMs)) return false;
    if (!WaitForFileText(transcriptPath, "NOTE no peer, lost: \\r\\n'F': update firmware", 1, kWaitMs))
      return false;
    return tool.Open(sim.Path(), static_cast<std::uint32_t>(std::stoul(baud)));
  }
  // Writes the image file and selects it in the tool.
  bool Select(const std::string& image) {
    WriteFileBytes(imagePath, image);
    return tool.SelectImage(imagePath);
  }
  bool Saved() const { return std::filesystem::exists(savedPath); }
  std::string SavedImage() const { return ReadFileBytes(savedPath); }
  std::vector<WireEvent> Wire() const { return ReadWire(transcriptPath); }
  // What the tool sent after its "Y", for a failure message.
  std::string Sent(const std::string& image) const { return Lines(Describe(TransferFrames(Wire()), image)); }
};

TEST(UpgradeWithDtusim, WholeFlowFromTheBootMenuToTheRestart) {
  DtusimUpgrade run;
  // The first request finds no image yet and the tool must wait for the next,
  // 5 s later: far longer than a loaded machine takes to answer a request with
  // block 1, so no request repeated meanwhile starts the transfer over.
  ASSERT_TRUE(run.Start({"--baud", "115200", "--c-interval", "5000"}));
  ToolRig& tool = run.tool;

  // Menu and question answered by the tool; the request to send finds no image.
  ASSERT_TRUE(tool.RunUntil([&] { return !tool.log.Errors().empty(); }, kWaitMs));
  const LogLines& log = tool.log;
  // dtusim prints its menu at power-on, to nobody, and again for the new peer.
  const int menu = log.IndexOfContaining(LogKind::Info, kBootMenu);
  const int f = log.IndexOf(LogKind::Sent, "F", menu);
  const int question = log.IndexOf(LogKind::Info, kUpdateQuestion, f);
  const int y = log.IndexOf(LogKind::Sent, "Y", question);
  const int confirmed = log.IndexOf(LogKind::Info, kUpdateConfirmed, y);
  const int request = log.IndexOf(LogKind::Info, "info_ModuleRTS", confirmed);
  const int absent = log.IndexOf(LogKind::Error, "info_AbsentFwFlie", request);
  EXPECT_TRUE(menu >= 0 && f > menu && question > f && y > question && confirmed > y && request > confirmed &&
              absent > request)
      << menu << " " << f << " " << question << " " << y << " " << confirmed << " " << request << " " << absent;
  EXPECT_EQ(tool.control.LastSentText(), "Y");
  EXPECT_EQ(tool.State(), TUpgradeState::UpAwaitStart);

  // The image chosen now is sent at the boot loader's next request.
  const std::string image = RandomImage(300, 7);
  ASSERT_TRUE(run.Select(image));
  EXPECT_GE(log.IndexOf(LogKind::Info, "[ File size ]: 300 Bytes"), 0);
  ASSERT_TRUE(tool.RunToSuccess()) << run.Sent(image);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"info_AbsentFwFlie"});

  // Success lines in order, the elapsed seconds, and the final reply as text.
  const int sending = log.IndexOf(LogKind::Info, "info_Sending", absent);
  const int over = log.IndexOf(LogKind::Info, "info_FwUpOver", sending);
  ASSERT_TRUE(sending > absent && over > sending);
  ASSERT_LT(static_cast<std::size_t>(over + 3), log.lines.size());
  const std::string& time = log.lines[static_cast<std::size_t>(over + 1)].second;
  EXPECT_TRUE(time.starts_with("info_FwUpTime") && time.size() > 13 &&
              time.find_first_not_of("0123456789", 13) == std::string::npos)
      << time;
  EXPECT_EQ(log.lines[static_cast<std::size_t>(over + 2)].second, std::string(31, '-'));
  EXPECT_EQ(log.lines[static_cast<std::size_t>(over + 3)].second, kTransferDone);

  EXPECT_EQ(tool.State(), TUpgradeState::UpIdle);
  EXPECT_EQ(tool.progressTotal, 3);  // floor(300 / 128) + 1
  EXPECT_EQ(tool.progressPosition, 3);  // set as the third block went
  EXPECT_FALSE(tool.progressVisible);
  EXPECT_FALSE(tool.upgrade->HasImage());  // released when finished
  EXPECT_EQ(tool.failedWrites, 0);

  // "R" restarts the module: the boot loader echoes it; that is no upgrade block.
  ASSERT_TRUE(tool.RunUntil([&] { return !tool.dialogueBlocks.empty(); }, kWaitMs));
  EXPECT_EQ(tool.dialogueBlocks, std::vector<std::string>{"R\r\n"});
  EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));

  const auto wire = run.Wire();
  EXPECT_EQ(Describe(TransferFrames(wire), image), Concat({Pieces(1, 3), {"EOT", "R"}}));
  for (const auto& frame : ToolFrames(wire)) {
    if (frame == "Y") break;
    EXPECT_EQ(frame, "F") << "only the menu's answer comes before the question's";
  }
  EXPECT_EQ(AnswerTo(wire, Eot), kTransferDone);
  EXPECT_TRUE(HasNote(wire, "boot loader: restart"));
}

TEST(UpgradeWithDtusim, ImagesArriveByteForByteWithPadding) {
  for (const std::size_t size : {0u, 1u, 128u, 256u, 300u}) {
    SCOPED_TRACE("image of " + std::to_string(size) + " bytes");
    DtusimUpgrade run;
    ASSERT_TRUE(run.Start({"--baud", "115200"}));
    const std::string image = RandomImage(size, static_cast<unsigned>(size) + 3);
    ASSERT_TRUE(run.Select(image));
    ASSERT_TRUE(run.tool.RunToSuccess()) << run.Sent(image);

    ASSERT_TRUE(run.Saved());  // an empty image is saved as an empty file
    EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));
    EXPECT_EQ(run.tool.progressTotal, static_cast<int>(size / 128 + 1));  // 256 bytes: 3 parts for 2 blocks
    std::vector<std::string> frames = TransferFrames(run.Wire());
    ASSERT_FALSE(frames.empty());
    if (frames.back() == "R") frames.pop_back();  // the restart may not be in yet
    EXPECT_EQ(Describe(frames, image), Concat({Pieces(1, (size + 127) / 128), {"EOT"}}));
    EXPECT_TRUE(run.tool.log.Errors().empty());
  }
}

TEST(UpgradeWithDtusim, ThreeHundredAndThirteenBlocksWrapTheNumberPast255) {
  DtusimUpgrade run;
  ASSERT_TRUE(run.Start({}));  // no line-rate emulation: the content is the point here
  const std::string image = RandomImage(40000, 11);
  ASSERT_TRUE(run.Select(image));
  ASSERT_TRUE(run.tool.RunToSuccess()) << run.Sent(image);

  EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));
  EXPECT_EQ(run.tool.progressTotal, 313);
  std::vector<std::string> frames = TransferFrames(run.Wire());
  if (!frames.empty() && frames.back() == "R") frames.pop_back();
  const std::vector<std::string> names = Describe(frames, image);
  EXPECT_EQ(names, Concat({Pieces(1, 313), {"EOT"}}));
  ASSERT_EQ(names.size(), 314u);
  EXPECT_EQ(names[254], "block 255 = piece 255");
  EXPECT_EQ(names[255], "block 0 = piece 256");
  EXPECT_EQ(names[312], "block 57 = piece 313");
}

TEST(UpgradeWithDtusim, NakRepeatsTheSameBlockAndANakAfterEotRepeatsEot) {
  DtusimUpgrade run;
  ASSERT_TRUE(run.Start({"--baud", "115200", "--nak-block", "5", "--nak-eot"}));
  const std::string image = RandomImage(1000, 5);  // 8 blocks
  ASSERT_TRUE(run.Select(image));
  ASSERT_TRUE(run.tool.RunToSuccess()) << run.Sent(image);
  ASSERT_TRUE(run.tool.RunUntil([&] { return !run.tool.dialogueBlocks.empty(); }, kWaitMs));  // the "R" echo

  const auto wire = run.Wire();
  EXPECT_TRUE(HasNote(wire, "block 5 answered with NAK (fault)"));
  EXPECT_TRUE(HasNote(wire, "EOT after 8 blocks answered with NAK (fault)"));
  // The repeats carry the same bytes.
  EXPECT_EQ(Describe(TransferFrames(wire), image), Concat({Pieces(1, 5), Pieces(5, 8), {"EOT", "EOT", "R"}}));
  EXPECT_EQ(AnswerTo(wire, BlockOfPiece(image, 5), 1), std::string(1, sim::kNak));
  EXPECT_EQ(AnswerTo(wire, BlockOfPiece(image, 5), 2), std::string(1, sim::kAck));
  EXPECT_EQ(AnswerTo(wire, Eot, 1), std::string(1, sim::kNak));
  EXPECT_EQ(AnswerTo(wire, Eot, 2), kTransferDone);

  EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));
  EXPECT_EQ(run.tool.log.Count(LogKind::Info, "info_FwUpOver"), 1);
  EXPECT_TRUE(run.tool.log.Errors().empty());
}

TEST(UpgradeWithDtusim, SecondRequestMidTransferRestartsAtBlockOne) {
  DtusimUpgrade run;
  ASSERT_TRUE(run.Start({"--baud", "115200", "--restart-at-block", "3"}));
  const std::string image = RandomImage(1000, 9);
  ASSERT_TRUE(run.Select(image));
  ASSERT_TRUE(run.tool.RunToSuccess()) << run.Sent(image);

  const auto wire = run.Wire();
  EXPECT_EQ(AnswerTo(wire, BlockOfPiece(image, 3), 1), "C");
  std::vector<std::string> frames = TransferFrames(wire);
  if (!frames.empty() && frames.back() == "R") frames.pop_back();
  EXPECT_EQ(Describe(frames, image), Concat({Pieces(1, 3), Pieces(1, 8), {"EOT"}}));
  EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));  // the first blocks are not kept twice
  EXPECT_EQ(run.tool.log.Count(LogKind::Info, "info_ModuleRTS"), 2);
  EXPECT_EQ(run.tool.log.Count(LogKind::Info, "info_Sending"), 2);
}

// The boot loader acknowledges EOT at once and prints CR LF '>' 50 ms later,
// after writing its flash. With the short gap of a transfer the tool sees two
// blocks; it gathers them into the final reply and reports the success.
TEST(UpgradeWithDtusim, FinalReplySplitBy50MsIsASuccess) {
  DtusimUpgrade run;
  ASSERT_TRUE(run.Start({"--baud", "115200", "--split-final", "50"}));
  ToolRig& tool = run.tool;
  const std::string image = RandomImage(1000, 29);
  ASSERT_TRUE(run.Select(image));
  ASSERT_TRUE(tool.RunToSuccess()) << run.Sent(image);
  ASSERT_TRUE(tool.RunUntil([&] { return !tool.dialogueBlocks.empty(); }, kWaitMs));  // the "R" echo

  const auto wire = run.Wire();
  EXPECT_TRUE(HasNote(wire, "final reply split (fault)"));
  EXPECT_EQ(AnswerTo(wire, Eot), std::string(1, sim::kAck));
  // The tool saw the pieces apart (the gap is 25 times its 2 ms), and logged them as one reply.
  const std::vector<std::string> last(tool.blocks.end() - 3, tool.blocks.end());
  EXPECT_EQ(last, (std::vector<std::string>{"\x06", "\r\n>", "R\r\n"}));
  EXPECT_EQ(tool.log.Count(LogKind::Info, kTransferDone), 1);
  EXPECT_EQ(Describe(TransferFrames(wire), image), Concat({Pieces(1, 8), {"EOT", "R"}}));
  EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));
  EXPECT_TRUE(tool.log.Errors().empty());
  EXPECT_EQ(tool.transferIntervals, (std::vector<std::uint32_t>{2, 60}));
}

// Slow and fast lines, with every reply the boot loader may give on the way:
// a NAK, a 'C' that starts over, a NAK after EOT and the final reply in two.
// The gap that cuts replies follows the baud rate during the transfer and
// the interval for the rate is back afterwards.
TEST(UpgradeWithDtusim, SlowAndFastLinesWithNaksRestartAndASplitFinalReply) {
  struct Case {
    const char* baud;
    std::size_t imageSize;
    std::vector<std::uint32_t> intervals;  // during the transfer, after it
  };
  const Case cases[] = {
      {"2400", 3 * 128, {15, 200}},    // 3.5 characters of 10 bits at 2400 baud: 14.6 ms
      {"460800", 60 * 128 + 7, {2, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.baud) + " baud");
    DtusimUpgrade run;
    ASSERT_TRUE(run.Start({"--baud", c.baud, "--nak-block", "2", "--restart-at-block", "3", "--nak-eot",
                           "--split-final", "50"},
                          c.baud));
    ToolRig& tool = run.tool;
    const std::string image = RandomImage(c.imageSize, 31);
    ASSERT_TRUE(run.Select(image));
    ASSERT_TRUE(tool.RunToSuccess()) << run.Sent(image) << ReadFileBytes(run.transcriptPath);

    const std::size_t pieces = (c.imageSize + 127) / 128;
    std::vector<std::string> frames = TransferFrames(run.Wire());
    if (!frames.empty() && frames.back() == "R") frames.pop_back();
    // Block 2 refused once and sent again, block 3 answered 'C': from block 1 again.
    EXPECT_EQ(Describe(frames, image), Concat({Pieces(1, 2), Pieces(2, 3), Pieces(1, pieces), {"EOT", "EOT"}}));
    EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));
    EXPECT_EQ(tool.log.Count(LogKind::Info, "info_Sending"), 2);
    EXPECT_EQ(tool.log.Count(LogKind::Info, kTransferDone), 1);
    EXPECT_TRUE(tool.log.Errors().empty());
    // The last handshake's: a repeated one sets them once more.
    ASSERT_GE(tool.transferIntervals.size(), c.intervals.size());
    EXPECT_EQ(std::vector<std::uint32_t>(tool.transferIntervals.end() - static_cast<std::ptrdiff_t>(c.intervals.size()),
                                         tool.transferIntervals.end()),
              c.intervals);
    EXPECT_EQ(tool.cm1.ReadIntervalTimeout(), c.intervals.back());
  }
}

TEST(UpgradeWithDtusim, ImageDeletedOrUnreadableAfterSelectionStillArrivesWhole) {
  // The selected image is the file opened at selection, not the name.
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
      {"deleted", [](const std::string& path) { std::filesystem::remove(path); }},
      {"unreadable", [](const std::string& path) { ::chmod(path.c_str(), 0); }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    DtusimUpgrade run;
    ASSERT_TRUE(run.Start({"--baud", "115200"}));
    const std::string image = RandomImage(700, 13);
    ASSERT_TRUE(run.Select(image));
    spoil(run.imagePath);
    ASSERT_TRUE(run.tool.RunToSuccess()) << run.Sent(image);
    EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));
    EXPECT_TRUE(run.tool.log.Errors().empty());
  }
}

TEST(UpgradeWithDtusim, PortClosedMidTransferStallsAndTheTransferGoesOnAfterReopening) {
  DtusimUpgrade run;
  ASSERT_TRUE(run.Start({}));
  ToolRig& tool = run.tool;
  const std::string image = RandomImage(40 * 128 + 5, 17);
  ASSERT_TRUE(run.Select(image));
  ASSERT_TRUE(tool.RunUntil([&] { return tool.upgrade->BlocksSent() >= 10; }, kTransferWaitMs));
  tool.control.CloseComPort();
  // The user's close lets the block under way reach the line, so its ACK may
  // still arrive and be handled (one more block goes to the closed port).
  tool.RunFor(100);
  const std::int32_t sent = tool.upgrade->BlocksSent();

  // Closed: writes fail silently and nothing advances, tick after tick.
  tool.RunFor(500);
  EXPECT_FALSE(tool.control.PortIsOpen());
  EXPECT_EQ(tool.State(), TUpgradeState::UpAwaitAck);
  EXPECT_EQ(tool.upgrade->BlocksSent(), sent);
  EXPECT_TRUE(tool.upgrade->HasImage());
  EXPECT_FALSE(tool.Succeeded());
  EXPECT_TRUE(tool.log.Errors().empty());

  // Opened again: the boot loader, missing a block for 10 s, says NAK; the
  // block awaiting its ACK goes again (a repeat the boot loader already has
  // is acknowledged, not kept twice), and the transfer ends whole.
  ASSERT_TRUE(tool.Open(run.sim.Path()));
  ASSERT_TRUE(tool.RunToSuccess()) << run.Sent(image);
  EXPECT_TRUE(IsPaddedImage(run.SavedImage(), image));
  EXPECT_EQ(tool.log.Count(LogKind::Info, "info_FwUpOver"), 1);
}

TEST(UpgradeWithDtusim, BootLoaderCancellingAtEotEndsTheUpgradeWithoutSuccess) {
  DtusimUpgrade run;
  // The boot loader cannot save the image, so it answers EOT with CAN CAN.
  run.savedPath = run.dir.File("missing/saved.bin");
  ASSERT_TRUE(run.Start({"--baud", "115200"}));
  ToolRig& tool = run.tool;
  ASSERT_TRUE(run.Select(RandomImage(200, 19)));
  const std::string cancel(2, sim::kCan);
  ASSERT_TRUE(tool.RunUntil([&] { return !tool.blocks.empty() && tool.blocks.back() == cancel; }, kTransferWaitMs));

  // A reply of two bytes ends the upgrade state without a word; the image stays selected.
  EXPECT_EQ(tool.State(), TUpgradeState::UpIdle);
  EXPECT_FALSE(tool.Succeeded());
  EXPECT_TRUE(tool.upgrade->HasImage());
  EXPECT_TRUE(tool.log.Errors().empty());

  // The menu comes back and is answered again, as a menu always is.
  const int fBefore = tool.log.Count(LogKind::Sent, "F");
  ASSERT_TRUE(tool.RunUntil([&] { return tool.log.Count(LogKind::Sent, "F") > fBefore; }, kWaitMs));
  for (const auto& frame : ToolFrames(run.Wire())) EXPECT_NE(frame, "R") << "no restart after a failed upgrade";
}

// ---------------------------------------------------------------- malformed boot loader output

// A bare pseudo-terminal: the tool opens its slave, the test plays the boot
// loader on the master.
class BarePty {
 public:
  BarePty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 &&
        ::ptsname_r(master_, name, sizeof name) == 0) {
      slavePath_ = name;
    }
  }
  ~BarePty() {
    if (master_ >= 0) ::close(master_);
  }
  BarePty(const BarePty&) = delete;
  BarePty& operator=(const BarePty&) = delete;

  bool Ok() const { return !slavePath_.empty(); }
  const std::string& SlavePath() const { return slavePath_; }
  bool Write(std::string_view bytes) const { return simpeer::WriteAll(master_, bytes); }
  // What the tool has written so far, without waiting.
  std::string TakeAvailable() const {
    std::string got;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return got;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

// The tool on a bare pty with a two-block image selected.
class ScriptedBootLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(tool.Open(pty.SlavePath())) << tool.control.LastOpenFailure();
    WriteFileBytes(dir.File("firmware.bin"), image);
    ASSERT_TRUE(tool.SelectImage(dir.File("firmware.bin")));
  }

  // Writes `bytes` in one write and runs the tool until it has handled them
  // as one block.
  void Say(std::string_view bytes) {
    const std::size_t before = tool.blocks.size();
    ASSERT_TRUE(pty.Write(bytes));
    ASSERT_TRUE(tool.RunUntil([&] { return tool.blocks.size() > before; }, kWaitMs));
    ASSERT_EQ(tool.blocks.back(), bytes) << "the test's write did not arrive as one block";
  }
  // Runs the tool until it has written `count` bytes (or the time is up).
  std::string Hear(std::size_t count) {
    std::string heard;
    tool.RunUntil(
        [&] {
          heard += pty.TakeAvailable();
          return heard.size() >= count;
        },
        kWaitMs);
    return heard;
  }
  // Runs the tool for a while (many ticks) and returns what it wrote.
  std::string HearFor(int ms) {
    std::string heard;
    tool.RunUntil(
        [&] {
          heard += pty.TakeAvailable();
          return false;
        },
        ms);
    return heard + pty.TakeAvailable();
  }

  // Menu, question, confirmation and 'C', as the boot loader says them; the
  // tool answers and sends block 1.
  void StartTransfer() {
    Say(kBootMenu);
    ASSERT_EQ(Hear(1), "F");
    Say(kUpdateQuestion);
    ASSERT_EQ(Hear(1), "Y");
    Say(kUpdateConfirmed);
    ASSERT_EQ(tool.State(), TUpgradeState::UpAwaitStart);
    Say("C");
    ASSERT_EQ(Describe({Hear(sim::kBlockSize)}, image), Pieces(1, 1));
    ASSERT_EQ(tool.State(), TUpgradeState::UpAwaitAck);
  }

  TempDir dir;
  BarePty pty;
  ToolRig tool;
  const std::string image = RandomImage(200, 23);
};

TEST_F(ScriptedBootLoader, RepliesOfOddLengthsDuringATransfer) {
  struct Case {
    const char* name;
    std::string reply;
    bool endsUpgrade;
    std::string told;  // what the tool sends when it ends the transfer
  };
  // A transfer the tool ends is cancelled on the line, unless the boot
  // loader cancelled it itself.
  const std::string cancel = "\x18\x18";
  const std::vector<Case> cases = {
      {"two ACKs in one block", "\x06\x06", true, cancel},
      {"CAN CAN", "\x18\x18", true, ""},
      {"ACK CR LF", "\x06\r\n", true, cancel},
      {"final reply and one byte more", std::string(kTransferDone) + "\r", true, cancel},
      {"four bytes, not the final reply", "\x15\r\n>", false, ""},
      {"one byte, neither ACK, NAK nor C", "x", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartTransfer();
    if (HasFatalFailure()) return;
    Say(c.reply);
    if (c.endsUpgrade) {
      EXPECT_EQ(tool.State(), TUpgradeState::UpIdle);
      Say("\x06");  // now an ACK is no upgrade reply: nothing more is sent
      EXPECT_EQ(HearFor(300), c.told);
      EXPECT_TRUE(tool.upgrade->HasImage());
    } else {
      EXPECT_EQ(tool.State(), TUpgradeState::UpAwaitAck);
      EXPECT_EQ(HearFor(100), "");
      Say("\x06");
      EXPECT_EQ(Describe({Hear(sim::kBlockSize)}, image), Pieces(2, 2));
    }
  }
  EXPECT_FALSE(tool.Succeeded());
  EXPECT_TRUE(tool.log.Errors().empty());
}

// The final reply in two blocks: the pieces are gathered for 200 ms. A rest
// that comes later than that is a reply of its own, and no success.
TEST_F(ScriptedBootLoader, FinalReplyInTwoBlocksIsGatheredButNotForEver) {
  const auto toEot = [&] {
    StartTransfer();
    Say("\x06");
    ASSERT_EQ(Describe({Hear(sim::kBlockSize)}, image), Pieces(2, 2));
    Say("\x06");
    ASSERT_EQ(Hear(1), Eot);
  };

  toEot();
  if (HasFatalFailure()) return;
  Say("\x06");
  EXPECT_EQ(HearFor(1000), "") << "five times the gathering time";
  EXPECT_EQ(tool.State(), TUpgradeState::UpAwaitFinish);  // a lone ACK means nothing here
  Say("\r\n>");
  EXPECT_EQ(tool.State(), TUpgradeState::UpIdle);
  EXPECT_EQ(HearFor(300), "\x18\x18") << "the transfer cancelled, and no restart command";
  EXPECT_FALSE(tool.Succeeded());
  EXPECT_TRUE(tool.upgrade->HasImage());

  toEot();
  if (HasFatalFailure()) return;
  Say("\x06");
  Say("\r\n>");
  EXPECT_EQ(Hear(1), "R");
  EXPECT_TRUE(tool.Succeeded());
  EXPECT_EQ(tool.State(), TUpgradeState::UpIdle);
  EXPECT_EQ(tool.log.Count(LogKind::Info, kTransferDone), 1);
  EXPECT_EQ(tool.cm1.ReadIntervalTimeout(), 60u) << "the interval for the baud rate is back";
}

TEST_F(ScriptedBootLoader, BootMenuSplitOverTwoBlocksIsNotAnswered) {
  const std::string_view menu = kBootMenu;
  const std::string_view first = menu.substr(0, menu.size() / 2), second = menu.substr(menu.size() / 2);

  // Before an upgrade: both halves go to the AT dialogue, nothing is answered.
  Say(first);
  Say(second);
  EXPECT_EQ(HearFor(300), "");
  EXPECT_EQ(tool.dialogueBlocks, (std::vector<std::string>{std::string(first), std::string(second)}));
  EXPECT_EQ(tool.State(), TUpgradeState::UpIdle);

  // During a transfer: the first half ends the upgrade state (the transfer
  // is cancelled on the line), the second is the dialogue's, and the ACK that
  // follows sends nothing.
  StartTransfer();
  Say(first);
  EXPECT_EQ(tool.State(), TUpgradeState::UpIdle);
  Say(second);
  Say("\x06");
  EXPECT_EQ(HearFor(300), "\x18\x18");

  // The whole menu in one block is answered again.
  Say(kBootMenu);
  EXPECT_EQ(Hear(1), "F");
}

}  // namespace
}  // namespace dtu::test
