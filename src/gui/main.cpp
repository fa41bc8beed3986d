// dtuconf: the main window over the form model, with the port tool bar's
// connection, Cfg.ini and the About window.
#include <cstdio>
#include <memory>

#include <QApplication>

#include "engine/EngineState.h"
#include "gui/AboutDialog.h"
#include "gui/AppIcon.h"
#include "gui/DesktopFont.h"
#include "gui/DialogPanesView.h"
#include "gui/GbkQString.h"
#include "gui/MainWindow.h"
#include "gui/ProgramOptions.h"
#include "gui/QtMainThread.h"
#include "params/ConfigFile.h"
#include "serial/Comm.h"
#include "serial/CommControl.h"
#include "support/Version.h"
#include "ui/DialogLog.h"
#include "ui/Lifecycle.h"
#include "ui/MainForm.h"
#include "ui/PortHandlers.h"
#include "ui/RunOnce.h"

int main(int argc, char** argv) {
  if (!dtu::DisplayAvailable(argc, argv)) {
    std::fputs(dtu::NoDisplayHelp(), stderr);
    return 1;
  }
  // Held from before the window exists until after it is gone.
  const dtu::TRunOnce runOnce;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dtuconf"));
  QApplication::setApplicationVersion(QString::fromStdString(dtu::FileVersionText()));
  QApplication::setWindowIcon(dtu::ApplicationIcon());
  dtu::UseDesktopFont();
  const dtu::TProgramOptions options = dtu::ParseProgramOptions(QApplication::arguments());

  dtu::QtMainThread mainThread;
  dtu::EngineState engine;
  dtu::TDialogLog log;
  dtu::TFrm_Main form(engine, log);
  dtu::TComm cm1(mainThread);
  dtu::TCommControl control(cm1, log);
  dtu::TPortHandlers ports(form, control);

  dtu::TMainWindow window(form, log);
  dtu::TComboHooks portBox;
  portBox.DropDown = [&ports] { ports.cbbOpenComDropDown(); };
  portBox.CloseUp = [&ports] { ports.cbbOpenComCloseUp(); };
  portBox.TextEntered = [&ports](const std::string& text) { ports.cbbOpenComTextEntered(text); };
  window.SetPortBoxHooks(portBox);

  std::unique_ptr<dtu::TIniFile> configFile;
  dtu::TFormCreateSteps create = dtu::DefaultFormCreateSteps(form);
  create.LoadConfigFile = [&] { configFile = dtu::LoadConfigFile(form); };
  create.HexMirrorOn = [&log] { return log.HexMirrorOn(); };
  dtu::FormCreate(form, create);
  if (!options.Port.isEmpty()) dtu::SelectPortName(form, dtu::FromQString(options.Port));

  // The About window comes after the main window; its picture switches the
  // hex pane, which the form model shows and hides.
  auto* about = new dtu::TAboutDialog(window.DialogPanes(), &window);
  about->Model().Services.SetHexMirrorOn = [&window, &form](bool on) {
    window.DialogPanes()->SetHexMirrorOn(on);
    form.edtDialogHex.SetVisible(on);
  };
  form.Services.ShowAbout = [&window] { dtu::ShowAbout(&window); };

  window.OnFormClose = [&] {
    dtu::TFormCloseSteps close = dtu::DefaultFormCloseSteps();
    close.SaveConfigFile = [&] {
      if (configFile) dtu::SaveConfigFile(form, *configFile);
    };
    close.ReleaseConfigFile = [&configFile] { configFile.reset(); };
    dtu::FormClose(form, close);
  };

  window.PlaceCentred();
  window.show();
  return QApplication::exec();
}
