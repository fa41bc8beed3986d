#pragma once
// The main window on the application core, made the way the program makes
// it: the core with Qt's main thread and timers, the window on the core's
// form, then the creation sequence. The language table and Cfg.ini live in a
// temporary folder, and no serial port is listed.
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include "gui/CoreView.h"
#include "gui/DesktopFont.h"
#include "gui/MainWindow.h"
#include "gui/QtMainThread.h"
#include "gui/QtTimer.h"
#include "lang/LangTable.h"
#include "app/AppCore.h"

namespace dtu::test {

class WindowFixture {
 public:
  // `chinese`: the language the window starts in (as the system's would).
  explicit WindowFixture(bool chinese) {
    UseDesktopFont();
    const std::string folder = folder_.path().toStdString() + "/";
    core.LanguageFolder = folder;
    core.ConfigSetup.Folder = folder;
    core.ConfigSetup.ListPorts = [] { return std::vector<TPortInfo>{}; };
    core.LoadConfigFile = [load = core.LoadConfigFile, chinese] {
      load();
      LangTable->IsChinese = chinese;
    };
    window = std::make_unique<TMainWindow>(form, log);
    ConnectWindowToCore(*window, core);
    CreateForm(*window, core);
  }
  ~WindowFixture() { window.reset(); }
  WindowFixture(const WindowFixture&) = delete;
  WindowFixture& operator=(const WindowFixture&) = delete;

  // Shows the window and waits until it is exposed.
  bool Show() {
    window->PlaceCentred();
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }

  template <typename W>
  W* Widget(const char* name) const {
    return window->findChild<W*>(QLatin1String(name));
  }

 private:
  QTemporaryDir folder_;
  QtMainThread mainThread_;
  QtTimerFactory timers_;

 public:
  TAppCore core{mainThread_, timers_};
  TFrm_Main& form = core.Form();
  TDialogLog& log = core.DialogLog();
  std::unique_ptr<TMainWindow> window;
};

}  // namespace dtu::test
