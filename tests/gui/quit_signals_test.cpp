// Terminal signals end the program through the window's ordinary close.
#include <signal.h>

#include <QTest>

#include "gui/QuitSignals.h"

namespace dtu {

class QuitSignalsTest : public QObject {
  Q_OBJECT

 private slots:
  void EachSignalReachesTheMainThreadOnce_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
  }
  void EachSignalReachesTheMainThreadOnce() {
    QFETCH(int, signal);
    int calls = 0;
    int told = 0;
    TQuitSignals quit([&](int caught) {
      ++calls;
      told = caught;
    });
    QCOMPARE(raise(signal), 0);  // would end the test program if not caught
    QCOMPARE(calls, 0);          // never inside the handler
    QTRY_COMPARE(calls, 1);
    QCOMPARE(told, signal);
    QTest::qWait(50);
    QCOMPARE(calls, 1);
  }

  void ABurstOfSignalsIsOneRequest() {
    int calls = 0;
    TQuitSignals quit([&](int) { ++calls; });
    for (int i = 0; i < 5; ++i) raise(SIGTERM);
    QTRY_COMPARE(calls, 1);
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::QuitSignalsTest)
#include "quit_signals_test.moc"
