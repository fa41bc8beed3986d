// dtuctl query -o with {port}: one file per port, or a usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace dtu::cli {
namespace {

using Args = std::vector<std::string>;

// Two ports whose {port} tags are equal would overwrite one file. The error names both ports and
// the shared path, and a row with an empty error must be accepted.
TEST(DtuctlOutputNames, PortsThatWouldShareAFileAreRefused) {
  struct Case {
    Args ports;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {{"/x/y_z", "/x_y/z"}, "ports /x/y_z and /x_y/z would both be written to out/x_y_z.ini"},
      {{"/dev/ttyUSB0", "ttyUSB0"}, "would both be written to out/ttyUSB0.ini"},
      {{"ttyUSB0", "ttyUSB1", "/dev/pts/3", "pts/3"}, "ports /dev/pts/3 and pts/3"},
      {{"ttyUSB0", "ttyUSB1", "/dev/pts/3"}, ""},
  };
  for (const Case& c : cases) {
    Args args{"query"};
    // Each port gets its own --port, followed by one shared -o pattern.
    for (const std::string& port : c.ports) args.insert(args.end(), {"--port", port});
    args.insert(args.end(), {"-o", "out/{port}.ini"});
    const TParseResult parsed = ParseCommandLine(args);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.Options.has_value()) << parsed.Error;
    } else {
      EXPECT_FALSE(parsed.Options.has_value());
      EXPECT_NE(parsed.Error.find(c.error), std::string::npos) << parsed.Error;
    }
  }
}

}  // namespace
}  // namespace dtu::cli
