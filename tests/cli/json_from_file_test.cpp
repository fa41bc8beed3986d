// JSON from a file, nested deeper than any record: refused before it is
// parsed, so nothing is left that would run the stack out when written back.
#include <gtest/gtest.h>

#include <string>

#include "cli/JsonFromFile.h"

namespace dtu::cli {
namespace {

// Wraps inside in as many bracket pairs as levels: Nested(3) gives "[[[1]]]".
std::string Nested(int levels, const std::string& inside = "1") {
  return std::string(static_cast<std::size_t>(levels), '[') + inside + std::string(static_cast<std::size_t>(levels), ']');
}

// NestedTooDeep counts open brackets and braces outside strings, with closes lowering the depth.
// JsonFromFile discards text that is too deep or that the parser rejects.
TEST(JsonFromFile, CountsTheLevelsOfArraysAndObjectsOutsideStrings) {
  const int limit = kJsonNestingLimit;
  struct Case {
    const char* what;
    std::string text;
    bool tooDeep;
  };
  // 1000 leading closes do not let limit+1 opens pass. After an unclosed quote, every bracket is
  // inside a string, so nothing is too deep and the parser rejects the text anyway.
  const Case cases[] = {
      {"a record's three levels", R"({"unit":1,"errors":[{"step":"apply"}]})", false},
      {"at the limit", Nested(limit), false},
      {"one past it", Nested(limit + 1), true},
      {"objects count as arrays do", std::string(limit, '[') + R"({"a":1})" + std::string(limit, ']'), true},
      {"levels side by side are no deeper", Nested(limit) + "," + Nested(limit), false},
      {"brackets inside a string", R"({"a":")" + std::string(1000, '[') + R"("})", false},
      {"an escaped quote does not end the string", R"({"a":"\")" + std::string(1000, '{') + R"("})", false},
      {"an escaped backslash does", R"(["\\",)" + Nested(limit) + "]", true},
      {"closes before the opens hide none of them", std::string(1000, ']') + Nested(limit + 1), true},
      {"after an unclosed quote, all is string to the parser too", "\"" + Nested(1000), false},
      {"the depth of a line cut short", std::string(100000, '['), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NestedTooDeep(c.text), c.tooDeep);
    // Below the limit, the parser's own verdict.
    const bool json = !nlohmann::json::parse(c.text, nullptr, false).is_discarded();
    EXPECT_EQ(JsonFromFile(c.text).is_discarded(), c.tooDeep || !json);
  }
}

TEST(JsonFromFile, GivesTheValueUpToTheLimitAndNothingPastIt) {
  // Without indentation, dump writes no spaces, so a value at the limit must come back as exactly
  // the same text.
  EXPECT_EQ(JsonFromFile(Nested(kJsonNestingLimit)).dump(), Nested(kJsonNestingLimit));
  EXPECT_TRUE(JsonFromFile(Nested(100000)).is_discarded());
  EXPECT_TRUE(JsonFromFile("{\"unit\":").is_discarded()) << "no JSON at all";
  // Brackets inside a string value neither count towards the depth nor change the value.
  EXPECT_EQ(JsonFromFile(R"({"sn":"A[{"})")["sn"], "A[{");
}

}  // namespace
}  // namespace dtu::cli
