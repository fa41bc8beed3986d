// Faults that send on their own: line noise, and a reply that never ends.
#include <gtest/gtest.h>

#include <string>

#include "ModuleDriver.h"
#include "SimOptions.h"

namespace dtu::sim::test {
namespace {

// With a 5 ms noise interval over 100 ms, 100 / 5 = 20 chunks are due, and one more when a chunk
// falls on both ends of the span, so 20 or 21 are accepted.
TEST(SimFaultOutput, NoiseComesEveryIntervalWhileAPeerListens) {
  SimOptions options;
  options.noiseIntervalMs = 5;
  ModuleDriver d(options);
  d.Advance(100 * kMillis);
  const std::vector<Outgoing> chunks = d.LastChunks();
  ASSERT_GE(chunks.size(), 20u);
  ASSERT_LE(chunks.size(), 21u);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].bytes.size(), 8u);
    // Each chunk must be exactly 8 bytes and hold no '+'.
    EXPECT_EQ(chunks[i].bytes.find('+'), std::string::npos) << "a '+' could form a marker";
    if (i > 0) {
      EXPECT_EQ(chunks[i].due - chunks[i - 1].due, 5 * kMillis);
    }
  }
  // The dialogue goes on through it.
  d.EnterConfiguration();
  EXPECT_EQ(d.Get().CurrentMode(), Module::Mode::Configuration);

  // Once the peer is gone, a whole second passes with no noise: noise goes out only while a peer
  // is connected.
  d.Get().SetConnected(false, d.Now());
  EXPECT_EQ(d.Advance(kSeconds), "");
}

TEST(SimFaultOutput, AnEndlessReplyNeverEndsAndTheModuleHearsNothingMore) {
  SimOptions options;
  options.endlessNames = {"VER"};
  ModuleDriver d(options);
  d.EnterConfiguration();
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), "AT+WKMOD?\r\n" + Value("WKMOD", "NET"));
  // The VER reply is cut off right after its name; what follows is filler.
  EXPECT_EQ(d.Send("AT+VER?\r\n"), "AT+VER?\r\n\r\n+VER:");
  const std::string rest = d.Advance(kSeconds);
  // The rest of the endless reply is all 'x', at least 90 × 64 = 5760 bytes in one second.
  EXPECT_EQ(rest, std::string(rest.size(), 'x'));
  EXPECT_GE(rest.size(), 90u * 64u);
  // While the endless reply runs, neither the escape nor a query gets an answer, yet the filler
  // keeps coming.
  EXPECT_EQ(d.Send("+++"), "");
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), "");
  EXPECT_FALSE(d.Advance(kSeconds).empty());
}

}  // namespace
}  // namespace dtu::sim::test
