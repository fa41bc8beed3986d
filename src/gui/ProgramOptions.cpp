/*
 * Parses the command line before the application object exists, and holds the fixed help texts.
 * ParseProgramOptions walks the arguments once and stops at the first help, version or error. Qt's
 * options are recognised through kQtOptions only so that they, and any value they take, can be
 * skipped and left for Qt. DisplayAvailable looks only at the environment and argv.
 */
#include "gui/ProgramOptions.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace dtu {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return value != nullptr && *value != '\0';
}

// The options QGuiApplication and QApplication take out of the arguments
// themselves (with one dash or two), and whether the next argument is their
// value.
struct TQtOption {
  std::string_view Name;
  bool TakesValue;
};
// Names are matched exactly after the dashes and any =value are stripped, so -style, --style and
// --style=fusion all find the style entry.
constexpr TQtOption kQtOptions[] = {
    {"platform", true},     {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},     {"qwindowtitle", true},  {"session", true},
    {"display", true},      {"geometry", true},           {"title", true},         {"icon", true},
    {"name", true},         {"style", true},              {"stylesheet", true},    {"reverse", false},
    {"widgetcount", false}, {"nograb", false},            {"dograb", false},       {"sync", false},
};

// The Qt option `argument` names, without its dashes and any "=value".
const TQtOption* QtOption(std::string_view argument) {
  // An argument without a leading dash is never a Qt option.
  if (argument.starts_with("--")) argument.remove_prefix(2);
  else if (argument.starts_with("-")) argument.remove_prefix(1);
  else return nullptr;
  if (const auto equals = argument.find('='); equals != std::string_view::npos) argument = argument.substr(0, equals);
  for (const TQtOption& option : kQtOptions)
    if (option.Name == argument) return &option;
  return nullptr;
}

// Builds an options value whose Action marks the error; Port is left empty.
TProgramOptions UsageError(std::string message) {
  TProgramOptions options;
  options.Action = TProgramOptions::TAction::UsageError;
  options.Error = std::move(message);
  return options;
}

}  // namespace

TProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
  TProgramOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Help and version return at once and ignore the rest. So '--help --bogus' prints the help,
    // while '--bogus --help' stops at the unknown option first.
    if (argument == "-h" || argument == "--help") {
      options.Action = TProgramOptions::TAction::Help;
      return options;
    }
    if (argument == "--version") {
      options.Action = TProgramOptions::TAction::Version;
      return options;
    }
    if (argument == "--port") {
      if (i + 1 >= arguments.size()) return UsageError("--port needs a value");
      // The next argument is taken as the name whatever it is, so '--port --help' names a port
      // '--help'. A repeated --port keeps the last name.
      options.Port = arguments[++i];
      if (options.Port.empty()) return UsageError("--port needs a port name");
    } else if (argument.starts_with("--port=")) {
      options.Port = argument.substr(std::strlen("--port="));
      if (options.Port.empty()) return UsageError("--port needs a port name");
    } else if (argument == "-qmljsdebugger" || argument.starts_with("-qmljsdebugger=")) {
      // Qt's, with its value always joined.
    } else if (const TQtOption* qt = QtOption(argument)) {
      // A value joined with '=' is inside this argument. Otherwise a value-taking option consumes
      // the next argument, so '-platform xcb' skips 'xcb'.
      const bool joined = argument.find('=') != std::string::npos;
      if (qt->TakesValue && !joined) {
        if (i + 1 >= arguments.size()) return UsageError(argument + " needs a value");
        ++i;
      }
    } else if (argument.starts_with("-")) {
      return UsageError("unknown option '" + argument + "'");
    } else {
      // Any argument without a dash, such as a lone file name, is rejected; the program takes no
      // positional arguments.
      return UsageError("unexpected argument '" + argument + "'");
    }
  }
  return options;
}

std::string ProgramHelp() {
  return "Usage: dtuconf [--port PATH] [Qt options]\n"
         "The desktop window for configuring and testing a cellular data-terminal\n"
         "module over a serial line: query and write its parameters, send AT commands\n"
         "and SMS from a console, upgrade its firmware.\n"
         "\n"
         "Options:\n"
         "  --port PATH      offer this serial port and select it: a device path\n"
         "                   (/dev/ttyUSB0) or a name as the port list shows it (ttyUSB0)\n"
         "  -h, --help       show this text and exit\n"
         "  --version        show the program's version and exit\n"
         "\n"
         "Qt's own options are passed on to Qt, among them:\n"
         "  -platform NAME   the window system plugin: xcb, wayland, offscreen\n"
         "  -style NAME      the widget style, e.g. fusion\n"
         "  -display NAME    the X display to open, e.g. :1\n"
         "  -geometry WxH+X+Y  the window's size and place\n"
         "  -reverse         lay the window out right to left\n"
         "\n"
         "Files:\n"
         "  Cfg.ini          the window's fields and settings, written when it closes;\n"
         "                   the language is its Language key under [System]\n"
         "  lang.txt         the window's texts in both languages, written from the\n"
         "                   built-in catalogue when missing; edit it to change a text\n"
         "An installed dtuconf keeps both in $XDG_CONFIG_HOME/dtuconf/\n"
         "(~/.config/dtuconf/), also when run as root: one in /usr/bin, /usr/local/bin,\n"
         "/bin, /opt/..., ~/.local/bin or another folder on PATH, or one with\n"
         "../share/dtuconf/ beside its folder. A copy run from a folder of its own (the\n"
         "build tree, a folder you put it in) keeps them beside itself, or in that\n"
         "config folder when its own folder cannot be written.\n";
}

bool DisplayAvailable(int argc, char** argv) {
  // Any one non-empty variable is enough; whether the display can really be opened is not checked
  // here.
  if (EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY") || EnvironmentSet("QT_QPA_PLATFORM")) {
    return true;
  }
  // Starts at 1 to skip the program name. Only the separate forms count, so a joined
  // '-platform=xcb' on its own does not make this true.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  }
  return false;
}

const char* NoDisplayHelp() {
  return "dtuconf: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
         "Start it from a desktop session, or under a virtual X server:\n"
         "    xvfb-run dtuconf\n"
         "xvfb-run comes with the Debian package xvfb.\n";
}

}  // namespace dtu
