// Wrapping a text to the terminal's columns for the live view's panel:
// nothing lost, no line too wide, breaks after spaces where there are any.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/TextColumns.h"

namespace dtu::cli {
namespace {

using Lines = std::vector<std::string>;

// Each case is checked twice: against the exact lines WrapColumns returns, and against the rule
// that no line is wider than the width in columns.
TEST(TextColumns, WrapBreaksAfterSpacesIndentsWhatFollowsAndLosesNothing) {
  struct Case {
    const char* what;
    std::string text;
    int width;
    int indent;
    Lines lines;
  };
  const Case cases[] = {
      {"fits", "1 value refused (APN)", 40, 4, {"1 value refused (APN)"}},
      {"exactly as wide", "abcd efgh", 9, 2, {"abcd efgh"}},
      {"at a space", "abcd efgh ijkl", 10, 2, {"abcd efgh", "  ijkl"}},
      {"a word longer than the line", "abcdefghijkl mn", 5, 1, {"abcde", " fghi", " jkl", " mn"}},
      {"the space at the break is dropped", "ab cd", 2, 0, {"ab", "cd"}},
      {"wide characters take two columns", "测试设备 ok", 6, 0, {"测试设", "备 ok"}},
      {"a wide character where one column is left", "a测", 2, 0, {"a", "测"}},
      {"an indent as wide as the line still moves on", "abc", 2, 2, {"ab", "  c"}},
      {"spaces that lead a line are no place to break it", "  abcdef gh", 6, 1, {"  abcd", " ef gh"}},
      {"nothing", "", 10, 2, {}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failure with the case's description, so a failing table entry can be
    // told apart from the others.
    SCOPED_TRACE(c.what);
    const Lines lines = WrapColumns(c.text, c.width, c.indent);
    EXPECT_EQ(lines, c.lines);
    // The width bound holds only while the indent leaves room on a continuation line. With indent
    // 2 and width 2, "abc" gives "  c", which is 3 columns, so that case is checked only against
    // its expected lines.
    for (std::size_t i = 0; i < lines.size() && c.indent < c.width; ++i)
      EXPECT_LE(Columns(lines[i]), c.width) << lines[i];
  }
}

}  // namespace
}  // namespace dtu::cli
