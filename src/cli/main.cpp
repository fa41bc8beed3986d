// dtuctl: scripted query, apply, send and upgrade with the window's engine.
#include <string>
#include <vector>

#include "cli/Dtuctl.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return dtu::cli::RunDtuctl(args);
}
