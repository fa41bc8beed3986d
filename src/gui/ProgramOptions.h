#pragma once
// What the program is told when it starts: the port to offer (--port PATH),
// or to print its help or version instead, and whether there is a display to
// show its window on. The arguments are read before the application object
// exists, so --help and --version need no display.
#include <string>
#include <vector>

namespace dtu {

struct TProgramOptions {
  enum class TAction { Run, Help, Version, UsageError };
  TAction Action = TAction::Run;
  std::string Port;   // empty: none named
  std::string Error;  // UsageError: what is wrong, one line
};

// Reads the arguments after the program name: "--port PATH" (also
// "--port=PATH"), -h/--help and --version. Qt's own options (-platform,
// --style=fusion, ...) are let through for the application object; anything
// else is a usage error.
TProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string ProgramHelp();

// True when a window can be shown: an X or Wayland display is set, or Qt is
// told which platform to use (QT_QPA_PLATFORM, or -platform among the arguments).
bool DisplayAvailable(int argc, char** argv);

// What to tell a user who started the program without a display.
const char* NoDisplayHelp();

}  // namespace dtu
