/*
 * Checks the command vocabulary: fixed ordinals for a few commands, a name for every value below
 * kCmdCount that maps back to that value, whole-text lookup that ignores ASCII case, and the three
 * AT line forms (query, set and bare), each ending in CR LF.
 */
#include "engine/Vocabulary.h"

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
  // Each bad text differs from a real name by an added, missing or surrounding character, so any
  // prefix, suffix or trimming match would fail here.
  for (const char* bad : {"WKMODX", "+WKMOD", "", "WKMO", " WKMOD", "WKMOD\r\n"}) {
    EXPECT_EQ(CmdFromName(bad), std::nullopt) << bad;
  }
}

TEST(Vocabulary, LineForms) {
  EXPECT_EQ(QueryLine(TCmd::VER), "AT+VER?\r\n");
  EXPECT_EQ(SetLine("SOCKATO", "5"), "AT+SOCKATO=5\r\n");
  EXPECT_EQ(SetLine("SOCKA", "TCP,1.2.3.4,8000"), "AT+SOCKA=TCP,1.2.3.4,8000\r\n");
  EXPECT_EQ(BareLine("ENTM"), "AT+ENTM\r\n");
}

}  // namespace
}  // namespace dtu
