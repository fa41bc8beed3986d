// dtuconf: for now a window with the dialog panes and their pop-up menu,
// fed by the dialog-log model. The main window takes its place later.
#include <exception>
#include <string>

#include <QApplication>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/ClsPopupMenu.h"
#include "gui/DialogPanesView.h"
#include "gui/GbkQString.h"
#include "lang/LangTable.h"
#include "support/Version.h"
#include "ui/DialogLog.h"

namespace {

// The value after "--port", or an empty text.
QString PortArgument(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--port"));
  return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dtuconf"));
  QApplication::setApplicationVersion(QString::fromStdString(dtu::FileVersionText()));

  try {
    dtu::InitLanguage();
  } catch (const std::exception&) {
    // The table keeps its built-in texts when lang.txt cannot be written.
  }

  int result = 0;
  {
    dtu::TDialogLog log;
    QWidget window;
    window.setWindowTitle(QStringLiteral("dtuconf V") + QApplication::applicationVersion());
    auto* layout = new QVBoxLayout(&window);
    auto* panes = new dtu::TDialogPanesView(log, &window);
    layout->addWidget(panes);
    auto* pmCls = new dtu::TClsPopupMenu(&window);
    panes->AttachClsMenu(*pmCls);

    log.LogInfo("dtuconf V" + dtu::FileVersionText());
    const QString port = PortArgument(QApplication::arguments());
    if (!port.isEmpty()) log.LogInfo(dtu::FromQString(port));

    window.resize(640, 420);
    window.show();
    result = QApplication::exec();
  }
  dtu::FreeLanguage();
  return result;
}
