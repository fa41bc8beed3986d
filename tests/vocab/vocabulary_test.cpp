/*
 * Pins the command vocabulary: fixed ordinals for some TCmd values, a name-to-value round trip for
 * every value below kCmdCount, and exact, ASCII-case-insensitive name lookup. It also checks
 * THdVerSign names in both directions.
 */
#include "vocab/Vocabulary.h"

#include <gtest/gtest.h>

namespace dtu {
namespace {

TEST(Vocabulary, NamesFollowTheBindingOrdinalOrder) {
  EXPECT_EQ(CmdName(TCmd::H), "H");
  EXPECT_EQ(CmdName(TCmd::WKMOD), "WKMOD");
  EXPECT_EQ(static_cast<int>(TCmd::WKMOD), 14);
  EXPECT_EQ(static_cast<int>(TCmd::SOCKC), 31);
  EXPECT_EQ(static_cast<int>(TCmd::SOCKIND), 41);
  EXPECT_EQ(CmdName(TCmd::ID), "ID");
  EXPECT_EQ(static_cast<int>(TCmd::ID), 62);
  // Every name maps back to its own value.
  for (int i = 0; i < kCmdCount; ++i) {
    auto cmd = static_cast<TCmd>(i);
    EXPECT_EQ(CmdFromName(CmdName(cmd)), cmd) << i;
  }
}

TEST(Vocabulary, CmdFromNameMatchesWholeTextIgnoringAsciiCase) {
  EXPECT_EQ(CmdFromName("wkmod"), TCmd::WKMOD);
  EXPECT_EQ(CmdFromName("SockAto"), TCmd::SOCKATO);
  // No trimming and no prefix or partial match: any extra or missing character gives nullopt.
  for (const char* bad : {"WKMODX", "+WKMOD", "", "WKMO", " WKMOD", "WKMOD\r\n"}) {
    EXPECT_EQ(CmdFromName(bad), std::nullopt) << bad;
  }
}

TEST(HdVerSign, NamesBothWays) {
  const std::pair<THdVerSign, std::string_view> names[] = {
      {THdVerSign::HdUnknown, "HdUnknown"},
      {THdVerSign::HdKind1, "HdKind1"},
      {THdVerSign::HdKind2, "HdKind2"},
      {THdVerSign::HdKind3, "HdKind3"},
  };
  for (const auto& [value, name] : names) {
    EXPECT_EQ(HdVerSignName(value), name);
    // HdVerSignFromName returns the ordinal as a uint8_t; a name it does not match, checked below,
    // gives 255.
    EXPECT_EQ(HdVerSignFromName(name), static_cast<std::uint8_t>(value)) << name;
  }
  EXPECT_EQ(HdVerSignFromName("HDKIND2"), 2);
  EXPECT_EQ(HdVerSignFromName("hdunknown"), 0);
  for (std::string_view bad : {"", "HdKind4", "HdKind", " HdKind1", "HdKind1\r\n", "2"}) {
    EXPECT_EQ(HdVerSignFromName(bad), 255) << bad;
  }
  // A value outside the named ones has an empty name.
  EXPECT_EQ(HdVerSignName(static_cast<THdVerSign>(7)), "");
}

}  // namespace
}  // namespace dtu
