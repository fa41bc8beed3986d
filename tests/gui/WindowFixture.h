#pragma once
// A main window on a fresh form model, made the way the program makes it:
// the language table in a temporary folder, the form, the window bound to
// it, then the creation sequence.
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include "engine/EngineState.h"
#include "gui/DesktopFont.h"
#include "gui/MainWindow.h"
#include "lang/LangTable.h"
#include "ui/DialogLog.h"
#include "ui/Lifecycle.h"
#include "ui/MainForm.h"

namespace dtu::test {

class WindowFixture {
 public:
  // `chinese`: the language the table starts in (as the system's would).
  explicit WindowFixture(bool chinese) {
    UseDesktopFont();
    steps_ = DefaultFormCreateSteps(form);
    const std::string folder = folder_.path().toStdString() + "/";
    steps_.InitLanguage = [folder, chinese] {
      InitLanguage(folder);
      LangTable->IsChinese = chinese;
    };
    steps_.HexMirrorOn = [this] { return log.HexMirrorOn(); };
    window = std::make_unique<TMainWindow>(form, log);
    FormCreate(form, steps_);
  }
  ~WindowFixture() {
    window.reset();
    FreeLanguage();
  }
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

  EngineState engine;
  TDialogLog log;
  TFrm_Main form{engine, log};
  std::unique_ptr<TMainWindow> window;

 private:
  QTemporaryDir folder_;
  TFormCreateSteps steps_;
};

}  // namespace dtu::test
