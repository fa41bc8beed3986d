// Bad input for the dispatcher and the reply parser: seeded random blocks —
// bytes with NULs, 64 KiB blocks, runs of "+" and ":", CR LF soup, marker
// soup and well-formed replies with garbage values — mixed with time-outs,
// button presses and a port that opens and closes. Bounded in count and time.
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "upgrade/BootLoaderTexts.h"
#include "support/Gbk.h"

namespace dtu::test {
namespace {

// ExtractBetween written the plain way: 1-based search and copy, byte by byte.
std::string ReferenceExtract(const std::string& text, const std::string& start, const std::string& end) {
  // Empty text gives an empty piece whatever the markers are.
  if (text.empty()) return {};
  // pos gives the 1-based index of the first match, or 0 for an empty part or no match; the loop
  // stops once the part would run past the text's end.
  auto pos = [&](const std::string& part) -> long {
    if (part.empty()) return 0;
    for (long i = 1; i + static_cast<long>(part.size()) - 1 <= static_cast<long>(text.size()); ++i) {
      if (text.compare(static_cast<std::size_t>(i - 1), part.size(), part) == 0) return i;
    }
    return 0;
  };
  const long p1 = pos(start);
  const long p2 = pos(end);
  // Worked case: text "\r\n+E:ON" with start "\r\n+" at 1 and end ":" at 5 gives index 4 and count
  // 1, so the piece is "E". A missing end makes p2 0 and count negative, so nothing is copied.
  long index = p1 + static_cast<long>(start.size());
  const long count = p2 - p1 - static_cast<long>(start.size());
  // The index drops below 1 only for an empty start, where p1 and its size are both 0. Clamped to
  // 1 with count equal to p2, an end ":" at 5 copies the first five bytes, colon included.
  if (index < 1) index = 1;
  std::string piece;
  // Copying also stops at the text's last byte, so a count reaching past it is cut short.
  for (long i = index; i < index + count && i <= static_cast<long>(text.size()); ++i) piece += text[i - 1];
  return piece;
}

// Every random choice comes from one seeded mt19937, so a seed replays the same blocks and, in the
// dispatcher test, the same side actions drawn from it.
class BlockMaker {
 public:
  explicit BlockMaker(unsigned seed) : rng_(seed) {}

  // Uniform in [0, n-1]; n must be at least 1.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string Bytes(int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(Below(256));
    return s;
  }
  // Concatenates picks from from, with repeats allowed; zero pieces gives an empty string.
  std::string Soup(int pieces, const std::vector<std::string>& from) {
    std::string s;
    for (int i = 0; i < pieces; ++i) s += from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
    return s;
  }
  // A quarter of the names get a lower-cased first letter and an eighth become up to five random
  // bytes, so the parser also meets names it does not know.
  std::string Name() {
    std::string name(CmdName(static_cast<TCmd>(Below(kCmdCount))));
    if (Below(4) == 0) name[0] = static_cast<char>(name[0] | 0x20);  // lower case letter
    if (Below(8) == 0) name = Bytes(Below(6));
    return name;
  }
  std::string Value() {
    static const std::vector<std::string> kValues = {
        "ON", "OFF", "NET", "UDC", "SMS", "HTTPD", "TCP,h,1", "UDP,,", "115200,8,1,NONE,NFC", "a,b", "LONG",
        "SHORT", "USER", "CLOUD", "V1.0.5", "V2.1.5", "V9", "", ",,,,", "\"q,\"\"x\",y", "414243", "4G1"};
    // A third of the values are up to 39 random bytes; the rest come from the list, which holds an
    // empty value and quoted or comma-heavy ones.
    if (Below(3) == 0) return Bytes(Below(40));
    return kValues[static_cast<std::size_t>(Below(static_cast<int>(kValues.size())))];
  }

  std::string Block() {
    static const std::vector<std::string> kMarkers = {
        "\r\n", "\r\n+", "+", ":", "\r\n\r\n", "OK", "+ERR:", "a", "+ok\r\n", "a+ok\r\n", "\r\nOK\r\n\r\n",
        std::string(1, '\0'), "+++", "AT+VER?\r\n", Gbk("模块"), "\xFF", std::string(BootMenuText), "\r", "\n"};
    // Seven shapes with equal odds: raw bytes, marker soup, long runs of + and :, line-ending
    // soup, a well-formed reply, a reply with echo and trailing markers, and entry-sequence
    // answers.
    switch (Below(7)) {
      case 0: return Bytes(Below(300));
      case 1: return Soup(1 + Below(30), kMarkers);
      case 2: return Soup(Below(3000), {"+", ":"});
      case 3: return Soup(Below(500), {"\r", "\n", "\r\n", "\r\n\r\n"});
      case 4: return "\r\n+" + Name() + ":" + Value() + "\r\n\r\nOK\r\n\r\n";
      case 5: return Soup(Below(4), {"AT+E?\r\n", "\r\n"}) + "\r\n+" + Name() + ":" + Value() + Soup(Below(3), kMarkers);
      default: return Soup(1 + Below(3), {"a", "+ok\r\n", "a+ok\r\n", "\r\n+ERR:6\r\n\r\n", "\r\nOK\r\n\r\n"});
    }
  }
  // A block as large as the component can deliver at once.
  std::string LargeBlock() {
    std::string s;
    while (s.size() < 65535) s += Block();
    // Exactly 65535 bytes, the largest length the uint16_t size passed to DispatchReceived can
    // carry, so the cast in the test keeps the whole block.
    s.resize(65535);
    return s;
  }

 private:
  std::mt19937 rng_;
};

TEST_F(EngineTest, RandomBlocksNeverBreakTheDispatcher) {
  constexpr int kMaxBlocks = 30000;
  constexpr int kLargeBlocks = 12;
  // A count and a 20-second wall-clock limit both bound the loop; the first 12 blocks are the
  // large ones.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  BlockMaker maker(20240611);
  TButton* buttons[] = {&form.btnAskAll, &form.btnSetAll, &form.btnPPPA, &form.btnVER, &form.btnENTM, &form.btnZ};

  int executions = 0;
  for (int i = 0; i < kMaxBlocks + kLargeBlocks && std::chrono::steady_clock::now() < deadline; ++i) {
    const std::string block = i < kLargeBlocks ? maker.LargeBlock() : maker.Block();
    // Index of the first line this block will log; the clear among the side actions runs after the
    // checks, so it stays valid.
    const std::size_t logged = log.Lines.size();
    dispatcher.DispatchReceived(block.data(), static_cast<std::uint16_t>(block.size()));
    ++executions;
    // Every block ends in one of the dialogue's outcomes, logged whole first:
    // green through the parser, red for an error, information otherwise.
    ASSERT_GT(log.Lines.size(), logged);
    const RecordingLog::Line& first = log.Lines[logged];
    ASSERT_EQ(first.Text, block);
    // A red first line appears exactly when the block holds "+ERR:"; the 'R' and 'I' kinds cover
    // every other block.
    ASSERT_EQ(first.Kind == 'E', block.find("+ERR:") != std::string::npos);
    ASSERT_TRUE(first.Kind == 'R' || first.Kind == 'E' || first.Kind == 'I');

    // Five side actions at 1 in 40 each: a time-out, a random button, toggling the port, a new
    // last-sent text, or clearing the recorded lines and sends; the other 35 draws do nothing.
    switch (maker.Below(40)) {
      case 0: tmrRcv().Fire(); break;
      case 1: DoClick(*buttons[maker.Below(6)]); break;
      case 2: port.Open = !port.Open; break;
      case 3: port.SetLastSentText(maker.Block()); break;
      case 4: log.Lines.clear(); port.Sent.clear(); break;  // keep memory flat
      default: break;
    }
    ASSERT_GE(orders.OrderIndex, 0);
    // The bar's counts are checked only while it is shown.
    if (form.rzpbWhile.Visible()) {
      ASSERT_GE(form.rzpbWhile.PartsComplete(), 0);
      ASSERT_LE(form.rzpbWhile.PartsComplete(), form.rzpbWhile.TotalParts());
    }
    // A list that grew through repeated version replies is started anew.
    if (orders.OrderCount() > 20000) DoClick(form.btnVER);
  }
  // Fails if the time limit let fewer than 1000 blocks through.
  EXPECT_GE(executions, 1000);
  std::cout << "[ fuzz ] dispatcher: " << executions << " blocks (" << kLargeBlocks << " of 65535 bytes)\n";
  // Stores the block count as a property in the gtest result output.
  RecordProperty("dispatcher_blocks", executions);
}

TEST(ReplyParserFuzz, ExtractBetweenMatchesThePlainReading) {
  BlockMaker maker(7);
  // The empty marker makes the reference's pos return 0, reaching both the unmatched case and the
  // clamped start.
  const std::vector<std::string> markers = {"\r\n+", ":", "\r\n\r\n", "", "+", "\r\n", "x"};
  int executions = 0;
  for (int i = 0; i < 20000; ++i) {
    // Even rounds use dispatcher-style blocks, odd rounds soups of up to 11 of these markers, so
    // start and end match often.
    const std::string text = i % 2 == 0 ? maker.Block() : maker.Soup(maker.Below(12), markers);
    const std::string& start = markers[static_cast<std::size_t>(maker.Below(static_cast<int>(markers.size())))];
    const std::string& end = markers[static_cast<std::size_t>(maker.Below(static_cast<int>(markers.size())))];
    // On a mismatch the three inputs are printed escaped, so NULs and CR LF stay visible.
    ASSERT_EQ(ExtractBetween(text, start, end), ReferenceExtract(text, start, end))
        << ::testing::PrintToString(text) << ::testing::PrintToString(start) << ::testing::PrintToString(end);
    ++executions;
  }
  std::cout << "[ fuzz ] ExtractBetween: " << executions << " cases\n";
}

TEST_F(EngineTest, RandomRepliesOnlyEverStoreThroughTheStoreOperations) {
  BlockMaker maker(99);
  int executions = 0;
  for (int i = 0; i < 3000; ++i) {
    // A well-formed frame around a random name and value goes through HandleReply; ApplyReply then
    // gets up to 63 random bytes directly, past any frame parsing.
    parser.HandleReply("\r\n+" + maker.Name() + ":" + maker.Value() + "\r\n\r\nOK\r\n\r\n");
    parser.ApplyReply(maker.Name(), maker.Bytes(maker.Below(64)));
    executions += 2;
    // Whatever arrived, the form stays in range: work mode at most 4, the registration type index
    // from -1 to below its item count, and the registration data box at its fixed slot count.
    ASSERT_LE(form.CurrentWorkMode(), 4);
    ASSERT_GE(form.cbbRegTp.ItemIndex(), -1);
    ASSERT_LT(form.cbbRegTp.ItemIndex(), form.cbbRegTp.ItemCount());
    ASSERT_EQ(form.cbbRegDt.ItemCount(), TFrm_Main::kRegDataSlotCount);
    log.Lines.clear();
    // Version replies can append a script, so the list is emptied past 5000 entries to keep memory
    // bounded.
    if (orders.OrderCount() > 5000) orders.ClearOrders();
  }
  std::cout << "[ fuzz ] reply parser: " << executions << " replies\n";
}

}  // namespace
}  // namespace dtu::test
