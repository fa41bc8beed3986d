/*
 * Checks the exact AT command text for the query, set and bare forms, each ending in CR LF.
 */
#include "session/AtLines.h"

#include <gtest/gtest.h>

namespace dtu {
namespace {

TEST(AtLines, LineForms) {
  EXPECT_EQ(QueryLine(TCmd::VER), "AT+VER?\r\n");
  EXPECT_EQ(SetLine("SOCKATO", "5"), "AT+SOCKATO=5\r\n");
  EXPECT_EQ(SetLine("SOCKA", "TCP,1.2.3.4,8000"), "AT+SOCKA=TCP,1.2.3.4,8000\r\n");
  EXPECT_EQ(BareLine("ENTM"), "AT+ENTM\r\n");
}

}  // namespace
}  // namespace dtu
