#pragma once
// What the program is told when it starts: the port to offer (--port PATH)
// and whether there is a display to show its window on.
#include <QString>
#include <QStringList>

namespace dtu {

struct TProgramOptions {
  QString Port;  // empty: none named
};

// Reads "--port PATH" (also "--port=PATH"); other arguments are Qt's own.
TProgramOptions ParseProgramOptions(const QStringList& arguments);

// True when a window can be shown: an X or Wayland display is set, or Qt is
// told which platform to use (QT_QPA_PLATFORM, or -platform among the arguments).
bool DisplayAvailable(int argc, char** argv);

// What to tell a user who started the program without a display.
const char* NoDisplayHelp();

}  // namespace dtu
