// dtuctl: scripted query, apply, send and upgrade with the window's engine.
#include <string>
#include <vector>

#include "cli/Dtuctl.h"
#include "support/StandardDescriptors.h"

int main(int argc, char** argv) {
  dtu::OpenNullOnClosedStandardDescriptors();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return dtu::cli::RunDtuctl(args);
}
