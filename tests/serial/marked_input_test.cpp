/*
 * Tests TMarkedInput, which turns a marked byte stream into plain data. In that stream 0xFF 0xFF
 * is one 0xFF data byte, 0xFF 0x00 X is byte X in error, and 0xFF 0x00 0x00 is a break that yields
 * a zero byte. Errors and breaks are added to TMarkCounts, and the options can replace bytes in
 * error or drop zeros. Every case is decoded with its input cut into two reads at each possible
 * position, so a mark split across reads must decode the same as a whole one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/MarkedInput.h"

namespace dtu {
namespace {

// One table row: the input, the options, and the data, error-byte count and break count expected
// whatever the cut.
struct MarkCase {
  const char* name;
  std::string raw;
  TMarkedInputOptions options;
  std::string data;
  int errorBytes;
  int breaks;
};

// Decodes `raw` cut into two reads at `cut`.
std::string DecodeSplit(const std::string& raw, std::size_t cut, const TMarkedInputOptions& options,
                        TMarkCounts& counts) {
  TMarkedInput decoder;
  // `out` is resized to the number of bytes both calls wrote, so none of the '?' filler reaches
  // the result.
  std::string out(raw.size() + 1, '?');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
  std::size_t len = decoder.Decode(bytes, cut, out.data(), options, counts);
  // The second read goes into the same decoder and writes after the first read's output, so a mark
  // left half-read at `cut` has to be finished from here.
  len += decoder.Decode(bytes + cut, raw.size() - cut, out.data() + len, options, counts);
  out.resize(len);
  return out;
}

TEST(MarkedInput, StripsMarksWhereverTheReadsAreCut) {
  TMarkedInputOptions plain;
  TMarkedInputOptions replace;
  replace.ReplaceMarked = true;
  replace.ReplacedChar = '?';
  TMarkedInputOptions noNull;
  noNull.IgnoreNullChar = true;
  using namespace std::string_literals;
  const std::vector<MarkCase> cases = {
      {"plain bytes", "AT\r\n"s, plain, "AT\r\n"s, 0, 0},
      {"doubled FF is one data byte", "a\xFF\xFF" "b"s, plain, "a\xFF" "b"s, 0, 0},
      {"byte in error keeps its value", "a\xFF\x00" "Cb"s, plain, "aCb"s, 1, 0},
      {"byte in error replaced", "a\xFF\x00" "Cb"s, replace, "a?b"s, 1, 0},
      {"break gives a zero", "a\xFF\x00\x00" "b"s, plain, "a\x00" "b"s, 0, 1},
      {"break zero dropped with null ignoring", "a\xFF\x00\x00" "b\x00"s, noNull, "ab"s, 0, 1},
      {"marked FF byte", "\xFF\x00\xFF"s, plain, "\xFF"s, 1, 0},
      {"two errors, two counts", "\xFF\x00" "A\xFF\x00" "B"s, plain, "AB"s, 2, 0},
      {"plain zeros stay", "\x00\x00"s, plain, "\x00\x00"s, 0, 0},
  };
  for (const auto& c : cases) {
    // The loop includes cut 0 and cut == size, so an empty first or second read is covered. For
    // example, the 5-byte break case is tried at 6 cuts.
    for (std::size_t cut = 0; cut <= c.raw.size(); ++cut) {
      // Each cut gets fresh counts, because both Decode calls add into the same TMarkCounts.
      TMarkCounts counts;
      EXPECT_EQ(DecodeSplit(c.raw, cut, c.options, counts), c.data) << c.name << " cut at " << cut;
      EXPECT_EQ(counts.ErrorBytes, c.errorBytes) << c.name << " cut at " << cut;
      EXPECT_EQ(counts.Breaks, c.breaks) << c.name << " cut at " << cut;
    }
  }
}

// A lone 0xFF at the end of one read is held back (HoldsByte), because it may start a mark. A
// following 'b' shows it was data, so it comes out as 0xFF and nothing is counted.
TEST(MarkedInput, AStrayFfIsKeptNotLost) {
  // Not something the driver produces, but no byte may vanish.
  TMarkedInput decoder;
  TMarkCounts counts;
  const std::uint8_t first[] = {'a', 0xFF};
  const std::uint8_t second[] = {'b'};
  char out[4];
  std::size_t len = decoder.Decode(first, 2, out, {}, counts);
  EXPECT_TRUE(decoder.HoldsByte());
  len += decoder.Decode(second, 1, out + len, {}, counts);
  EXPECT_EQ(std::string(out, len), std::string("a\xFF" "b"));
  EXPECT_EQ(counts.ErrorBytes + counts.Breaks, 0);
}

}  // namespace
}  // namespace dtu
