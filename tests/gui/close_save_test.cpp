// A save that fails at the window's close is reported in a message box, with
// the system's reason on a second line, before the window goes.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "gui/QuitSignals.h"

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

  // A session that ends or a kill finds no one to answer a box: the failed
  // save is reported on the side and the window goes; Ctrl+C keeps the box.
  void FailedSaveOnATerminatingSignalIsReportedWithoutABox_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("boxed");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    QTest::newRow("SIGINT") << SIGINT << true;
  }
  void FailedSaveOnATerminatingSignalIsReportedWithoutABox() {
    QFETCH(int, signal);
    QFETCH(bool, boxed);
    WindowFixture f(false);
    QVERIFY(f.Show());
    const std::string config = f.core.ConfigSetup.Folder + "Cfg.ini";
    QVERIFY(QDir().mkpath(QString::fromStdString(config)));

    bool boxShown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxShown = true;
        box->accept();
      }
    });
    watch.start();
    std::vector<std::string> reported;
    CloseForQuitSignal(*f.window, f.core.Form().Services, signal,
                       [&](const std::string& message) { reported.push_back(message); });
    watch.stop();

    QVERIFY(!f.window->isVisible());
    QCOMPARE(boxShown, boxed);
    if (boxed) {
      QVERIFY(reported.empty());
    } else {
      QCOMPARE(reported, std::vector<std::string>{"Unable to write to " + config + "\nIs a directory"});
    }
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::CloseSaveTest)
#include "close_save_test.moc"
