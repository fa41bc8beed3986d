// The program's command line: the port it is told to offer, Qt's own
// options let through, --help and --version without a display, usage errors,
// and the plain message and failure when there is no display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "gui/ProgramOptions.h"
#include "support/Version.h"

// Registers TAction with Qt's meta-type system so that QTest::addColumn<TAction> and QFETCH can
// carry it in data rows; the macro has to stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(dtu::TProgramOptions::TAction)

namespace dtu {
namespace {

using TAction = TProgramOptions::TAction;

// Converts each QString to UTF-8 with toStdString, which gives the vector of std::string that
// ParseProgramOptions takes.
std::vector<std::string> ArgumentVector(const QStringList& list) {
  std::vector<std::string> arguments;
  for (const QString& argument : list) arguments.push_back(argument.toStdString());
  return arguments;
}

// The program as started from a terminal without a display.
struct TRun {
  // Stays at -1 when the process does not finish in time or does not exit normally, so a test can
  // tell a hang or crash apart from a real exit code.
  int Code = -1;
  QString Out;
  QString Err;
};
// Copies the test's environment and removes DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, so the
// child sees no display; leak detection is turned off so that a sanitizer report at exit cannot
// change the exit code or the stderr that tests compare exactly.
TRun RunWithoutDisplay(const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(DTUCONF_PROGRAM), arguments);
  TRun run;
  // Waits at most 60 s; on a timeout or crash, run comes back with Code -1 and empty Out and Err.
  if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) return run;
  run.Code = program.exitCode();
  run.Out = QString::fromUtf8(program.readAllStandardOutput());
  run.Err = QString::fromUtf8(program.readAllStandardError());
  return run;
}

}  // namespace

class ProgramOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the arguments, the expected action, the port and the error text. In "help",
  // --port p is taken first and --help then wins over the later --bogus, so there is no error. In
  // "Qt's option without value", p is already the port when -style is found to lack its value.
  void Arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TAction>("action");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QStringList{} << TAction::Run << QString() << QString();
    QTest::newRow("separate") << QStringList{"--port", "/dev/pts/4"} << TAction::Run << "/dev/pts/4" << QString();
    QTest::newRow("joined") << QStringList{"--port=/dev/ttyUSB0"} << TAction::Run << "/dev/ttyUSB0" << QString();
    QTest::newRow("among Qt's") << QStringList{"-style", "fusion", "--port", "ttyS1", "-reverse",
                                               "--platform", "offscreen", "--stylesheet=a.qss", "-geometry",
                                               "640x480+0+0", "-qmljsdebugger=port:1234"}
                                << TAction::Run << "ttyS1" << QString();
    QTest::newRow("help") << QStringList{"--port", "p", "--help", "--bogus"} << TAction::Help << "p" << QString();
    QTest::newRow("short help") << QStringList{"-h"} << TAction::Help << QString() << QString();
    QTest::newRow("version") << QStringList{"-platform", "xcb", "--version"} << TAction::Version << QString()
                             << QString();
    QTest::newRow("port without value") << QStringList{"--port"} << TAction::UsageError << QString()
                                        << "--port needs a value";
    QTest::newRow("empty port") << QStringList{"--port="} << TAction::UsageError << QString()
                                << "--port needs a port name";
    QTest::newRow("Qt's option without value") << QStringList{"--port", "p", "-style"} << TAction::UsageError
                                               << "p" << "-style needs a value";
    QTest::newRow("unknown option") << QStringList{"--prot", "p"} << TAction::UsageError << QString()
                                    << "unknown option '--prot'";
    QTest::newRow("single-dash port") << QStringList{"-port", "p"} << TAction::UsageError << QString()
                                      << "unknown option '-port'";
    QTest::newRow("argument") << QStringList{"ttyUSB0"} << TAction::UsageError << QString()
                              << "unexpected argument 'ttyUSB0'";
  }
  void Arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(TAction, action);
    QFETCH(QString, port);
    QFETCH(QString, error);
    const TProgramOptions options = ParseProgramOptions(ArgumentVector(arguments));
    QCOMPARE(options.Action, action);
    // The port is compared only for actions other than UsageError. Error rows still state a port,
    // but the parse gives up part way, so that field is not checked.
    if (action != TAction::UsageError) QCOMPARE(QString::fromStdString(options.Port), port);
    QCOMPARE(QString::fromStdString(options.Error), error);
  }

  // --help and --version print and end without a display, and so without a window.
  void HelpAndVersionNeedNoDisplay() {
    // Help must exit 0, start stdout with the usage line, and mention both --version and Qt's
    // -platform, with nothing on stderr.
    const TRun help = RunWithoutDisplay({QStringLiteral("--help")});
    QCOMPARE(help.Code, 0);
    QVERIFY2(help.Out.startsWith(QStringLiteral("Usage: dtuconf [--port PATH]")), qPrintable(help.Out));
    QVERIFY2(help.Out.contains(QStringLiteral("--version")), qPrintable(help.Out));
    QVERIFY2(help.Out.contains(QStringLiteral("-platform NAME")), qPrintable(help.Out));
    QCOMPARE(help.Err, QString());

    const TRun version = RunWithoutDisplay({QStringLiteral("--version")});
    QCOMPARE(version.Code, 0);
    // The version line carries the same text FileVersionText gives, so the binary and the test
    // agree on the version.
    QVERIFY2(version.Out.startsWith(QStringLiteral("dtuconf %1\n").arg(QString::fromStdString(FileVersionText()))),
             qPrintable(version.Out));
    QVERIFY2(version.Out.contains(QStringLiteral("Apache License, Version 2.0")), qPrintable(version.Out));
  }

  // A usage error says what is wrong and where help is, and exits 2 before
  // anything else is looked at.
  void UsageErrorExitsWithTwo() {
    // Expects exit code 2, an empty stdout, and this exact two-line message on stderr.
    const TRun run = RunWithoutDisplay({QStringLiteral("--bogus")});
    QCOMPARE(run.Code, 2);
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Err, QStringLiteral("dtuconf: unknown option '--bogus'\nTry 'dtuconf --help'.\n"));
  }

  // Without a display the program says how to run it and fails, at once.
  void NoDisplaySaysHowToRun() {
    const TRun run = RunWithoutDisplay({QStringLiteral("--port"), QStringLiteral("/dev/null")});
    // Not 0 means the program failed; not -1 means it exited on its own within the wait rather
    // than hanging or crashing.
    QVERIFY(run.Code != 0);
    QVERIFY(run.Code != -1);
    QVERIFY2(run.Err.contains(QStringLiteral("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")),
             qPrintable(run.Err));
    // Only what a package gives: no paths of a source tree.
    QVERIFY2(run.Err.contains(QStringLiteral("\n    xvfb-run dtuconf\n")), qPrintable(run.Err));
    // The message may name only the installed command, never a relative path into a source or
    // build tree.
    QVERIFY2(!run.Err.contains(QStringLiteral("scripts/")) && !run.Err.contains(QStringLiteral("build/")),
             qPrintable(run.Err));
  }
};

}  // namespace dtu

// QTEST_MAIN gives the test process its own application object; the program under test runs as a
// separate child process.
QTEST_MAIN(dtu::ProgramOptionsTest)
#include "program_options_test.moc"
