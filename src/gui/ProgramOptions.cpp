#include "gui/ProgramOptions.h"

#include <cstdlib>
#include <cstring>

namespace dtu {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

TProgramOptions ParseProgramOptions(const QStringList& arguments) {
  TProgramOptions options;
  const QString flag = QStringLiteral("--port");
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == flag && i + 1 < arguments.size()) {
      options.Port = arguments.at(++i);
    } else if (argument.startsWith(flag + QLatin1Char('='))) {
      options.Port = argument.mid(flag.size() + 1);
    }
  }
  return options;
}

bool DisplayAvailable(int argc, char** argv) {
  if (EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY") || EnvironmentSet("QT_QPA_PLATFORM")) {
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  }
  return false;
}

const char* NoDisplayHelp() {
  return "dtuconf: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
         "Start it from a desktop session, or under a virtual X server:\n"
         "    xvfb-run -a scripts/run            (the tool against the virtual module)\n"
         "    xvfb-run -a build/bin/dtuconf      (the tool alone)\n"
         "xvfb-run comes with the Debian package xvfb.\n";
}

}  // namespace dtu
