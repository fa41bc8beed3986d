/*
 * Connects the main window and the application core through callbacks that capture both by
 * reference, so both must outlive the connections. The window's port box forwards its hooks to the
 * core, and the core gets the focused control, a firmware file dialog and an About action from the
 * window. CreateForm brackets the core's creation with held view updates, and the About dialog is
 * made once as a direct child of the window.
 */
#include "gui/CoreView.h"

#include <QFile>
#include <QFileDialog>

#include "gui/AboutDialog.h"
#include "gui/DialogPanesView.h"
#include "gui/GbkQString.h"
#include "gui/MainWindow.h"
#include "app/AppCore.h"

namespace dtu {
namespace {

// The firmware file dialog: "*.bin" files first, then all files.
std::optional<std::string> ChooseFirmwareFile(QWidget* parent, const FirmwareDialogTexts& texts) {
  // With names "Firmware" and "All", suffix "bin", the filter reads "Firmware (*.bin);;All (*)".
  const QString suffix = ToQString(texts.DefaultSuffix);
  const QString filters = QStringLiteral("%1 (*.%2);;%3 (*)")
                              .arg(ToQString(texts.FirmwareFilterName), suffix, ToQString(texts.AllFilterName));
  const QString path = QFileDialog::getOpenFileName(parent, ToQString(texts.Title), QString(), filters);
  // A cancelled dialog returns an empty path, reported as no file.
  if (path.isEmpty()) return std::nullopt;
  // The path is encoded for the local file system, so the core gets bytes it can open.
  return QFile::encodeName(path).toStdString();
}

}  // namespace

void ConnectWindowToCore(TMainWindow& window, TAppCore& core) {
  TComboHooks portBox;
  portBox.DropDown = [&core] { core.PortListDropDown(); };
  portBox.CloseUp = [&core] { core.PortListCloseUp(); };
  portBox.TextEntered = [&core](const std::string& text) { core.PortHandlers().cbbOpenComTextEntered(text); };
  window.SetPortBoxHooks(portBox);

  core.Console().FocusedControl = [&window] { return window.FocusedControl(); };
  core.ChooseFirmwareFile = [&window](const FirmwareDialogTexts& texts) { return ChooseFirmwareFile(&window, texts); };
  core.Form().Services.ShowAbout = [&window, &core] { MakeAboutWindow(window, core)->ShowOrRaise(); };
  window.OnFormClose = [&core] { core.FormClose(); };
}

bool CreateForm(TMainWindow& window, TAppCore& core) {
  window.HoldViewUpdates();
  const bool created = core.FormCreate();
  window.ReleaseViewUpdates();
  return created;
}

TAboutDialog* MakeAboutWindow(TMainWindow& window, TAppCore& core) {
  // Found by type among the window's direct children, so later calls return the same dialog.
  auto* about = window.findChild<TAboutDialog*>(QString(), Qt::FindDirectChildrenOnly);
  if (about != nullptr) return about;
  about = new TAboutDialog(window.DialogPanes(), &window);
  TDialogPanesView* panes = window.DialogPanes();
  // Switches the core's hex mirror first, then the pane's visibility, which follows the log's
  // setting.
  about->Model().Services.SetHexMirrorOn = [panes, &core](bool on) {
    core.SetHexMirrorOn(on);
    panes->SyncHexPane();
  };
  return about;
}

}  // namespace dtu
