// A save that fails at the window's close is reported in a message box, with
// the system's reason on a second line, before the window goes.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"

namespace dtu {
namespace {

using test::WindowFixture;

}  // namespace

class CloseSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void FailedSaveAtCloseIsShownFirst() {
    WindowFixture f(false);
    QVERIFY(f.Show());
    const QString config = QString::fromStdString(f.core.ConfigSetup.Folder + "Cfg.ini");
    QVERIFY(QDir().mkpath(config));  // a folder where the file should go

    QString shown;
    bool windowStillShown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      shown = box->text();
      windowStillShown = f.window->isVisible();
      box->accept();
    });
    watch.start();
    f.window->close();
    watch.stop();

    QCOMPARE(shown, QStringLiteral("Unable to write to %1\nIs a directory").arg(config));
    QVERIFY(windowStillShown);
    QVERIFY(!f.window->isVisible());
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::CloseSaveTest)
#include "close_save_test.moc"
