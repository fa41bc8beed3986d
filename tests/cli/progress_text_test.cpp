// The progress line dtuctl draws on a terminal: each count says what it counts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cli/Dtuctl.h"

namespace dtu::cli {
namespace {

TEST(ProgressPart, NamesTheUnitOfItsCount) {
  struct Case {
    int done, total;
    const char* unit;
    const char* expected;
  };
  const Case cases[] = {
      {942, 1563, "blocks", "ttyUSB0 942/1563 blocks (60%)"},
      {0, 1563, "blocks", "ttyUSB0 0/1563 blocks (0%)"},
      {1563, 1563, "blocks", "ttyUSB0 1563/1563 blocks (100%)"},
      {12, 50, "commands", "ttyUSB0 12/50 commands (24%)"},
      {0, 0, "commands", "ttyUSB0 0/1 commands (0%)"},           // no total yet
      {INT_MAX, INT_MAX, "blocks", "ttyUSB0 2147483647/2147483647 blocks (100%)"},  // no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressPart("ttyUSB0", c.done, c.total, c.unit), c.expected) << c.done << "/" << c.total;
  }
}

}  // namespace
}  // namespace dtu::cli
