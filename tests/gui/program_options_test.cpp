// The program's start: the port it is told to offer, and the plain message
// and failure when there is no display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "gui/ProgramOptions.h"

namespace dtu {

class ProgramOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  void PortArgument_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("port");
    QTest::newRow("none") << QStringList{"dtuconf"} << QString();
    QTest::newRow("separate") << QStringList{"dtuconf", "--port", "/dev/pts/4"} << QStringLiteral("/dev/pts/4");
    QTest::newRow("joined") << QStringList{"dtuconf", "--port=/dev/ttyUSB0"} << QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("among Qt's") << QStringList{"dtuconf", "-style", "fusion", "--port", "ttyS1"}
                                << QStringLiteral("ttyS1");
    QTest::newRow("missing value") << QStringList{"dtuconf", "--port"} << QString();
  }
  void PortArgument() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, port);
    QCOMPARE(ParseProgramOptions(arguments).Port, port);
  }

  // Without a display the program says how to run it and fails, at once.
  void NoDisplaySaysHowToRun() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DTUCONF_PROGRAM), {QStringLiteral("--port"), QStringLiteral("/dev/null")});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QString message = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(message.contains(QStringLiteral("no display")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("xvfb-run")), qPrintable(message));
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::ProgramOptionsTest)
#include "program_options_test.moc"
