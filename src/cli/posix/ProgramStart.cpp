#include "cli/ProgramStart.h"

namespace dtu::cli {

// The terminal takes the bytes as they are.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

void PrepareStandardStreams() {}

}  // namespace dtu::cli
