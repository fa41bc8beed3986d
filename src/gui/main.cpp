// dtuconf: the main window on the application core.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>

#include "gui/AppIcon.h"
#include "gui/CoreView.h"
#include "gui/DesktopFont.h"
#include "gui/GbkQString.h"
#include "gui/MainWindow.h"
#include "gui/ProgramOptions.h"
#include "gui/QtMainThread.h"
#include "gui/QtTimer.h"
#include "gui/QuitSignals.h"
#include "gui/WhenOnScreen.h"
#include "support/Gbk.h"
#include "support/StandardDescriptors.h"
#include "support/Version.h"
#include "app/AppCore.h"
#include "app/PortHandlers.h"

int main(int argc, char** argv) {
  dtu::OpenNullOnClosedStandardDescriptors();
  const dtu::TProgramOptions options = dtu::ParseProgramOptions({argv + 1, argv + argc});
  switch (options.Action) {
    case dtu::TProgramOptions::TAction::Help:
      std::fputs(dtu::ProgramHelp().c_str(), stdout);
      return 0;
    case dtu::TProgramOptions::TAction::Version:
      std::fputs(dtu::VersionBanner("dtuconf").c_str(), stdout);
      return 0;
    case dtu::TProgramOptions::TAction::UsageError:
      std::fprintf(stderr, "dtuconf: %s\nTry 'dtuconf --help'.\n", options.Error.c_str());
      return 2;
    case dtu::TProgramOptions::TAction::Run:
      break;
  }
  if (!dtu::DisplayAvailable(argc, argv)) {
    std::fputs(dtu::NoDisplayHelp(), stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dtuconf"));
  QApplication::setApplicationVersion(QString::fromStdString(dtu::FileVersionText()));
  dtu::UseDesktopFont();

  dtu::QtMainThread mainThread;
  dtu::QtTimerFactory timers;
  dtu::TAppCore core(mainThread, timers);
  int result = 0;
  {
    // The window is made on the core's form; its creation sequence runs
    // with the window there to report a failed step.
    dtu::TMainWindow window(core.Form(), core.DialogLog());
    dtu::ConnectWindowToCore(window, core);
    // Ctrl+C, kill or the session's end closes the window the ordinary way;
    // what it would report then goes to stderr where no one may answer a box.
    // Caught from before the window's start, which writes lang.txt: a signal
    // sent once that file is there is never the default, deadly one.
    const dtu::TQuitSignals quitSignals([&window, &core](int signal) {
      dtu::CloseForQuitSignal(window, core.Form().Services, signal, [](const std::string& message) {
        std::fprintf(stderr, "dtuconf: %s\n", dtu::GbkToUtf8(message).c_str());
      });
    });
    dtu::CreateForm(window, core);  // the About window is made when first opened
    // The port named on the command line is offered and selected.
    if (!options.Port.empty()) {
      dtu::SelectPortName(core.Form(), dtu::FromQString(QString::fromLocal8Bit(options.Port)));
    }
    // The port list follows devices as they are plugged in and out.
    core.WatchPorts();

    window.PlaceCentred();
    // Reading the icon's pictures can wait until the window is on screen;
    // window managers take a changed icon at any time.
    dtu::WhenOnScreen(&window, [] { QApplication::setWindowIcon(dtu::ApplicationIcon()); });
    window.show();
    result = QApplication::exec();
  }
  return result;
}
