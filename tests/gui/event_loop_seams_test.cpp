// QtTimer and QtMainThread against a real Qt event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "gui/QtMainThread.h"
#include "gui/QtTimer.h"

namespace dtu {

// Each slot builds its own QtTimer, factory or QtMainThread and waits with QTest, whose waits
// process the Qt events that deliver the timeouts and posted tasks checked here.
class EventLoopSeamsTest : public QObject {
  Q_OBJECT

 private slots:
  // Start keeps calling on a 300 ms timer every 30 ms for 1.5 s: a timer that
  // restarted would never fire, one that keeps its interval fires several times.
  void StartOnRunningTimerKeepsItsInterval() {
    QtTimer timer;
    int fired = 0;
    timer.OnTimeout = [&] { ++fired; };
    timer.SetInterval(300);
    timer.Start();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
      QTest::qWait(30);
      // About 50 restarts in 1.5 s, each only 30 ms after the last, so a Start that reset the
      // countdown would never let 300 ms pass; the check below asks for at least one firing.
      timer.Start();
    }
    QVERIFY(fired >= 1);
    QVERIFY(timer.IsActive());
  }

  void SingleShotFiresOnceOnTheMainThread() {
    QtTimer timer;
    int fired = 0;
    bool onMainThread = false;
    timer.OnTimeout = [&] {
      ++fired;
      onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
    timer.SetSingleShot(true);
    timer.SetInterval(20);
    QCOMPARE(timer.Interval(), 20);
    QVERIFY(!timer.IsActive());
    timer.Start();
    QVERIFY(timer.IsActive());
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 5000);
    QTest::qWait(300);  // many intervals more: still once
    QCOMPARE(fired, 1);
    QVERIFY(!timer.IsActive());
    QVERIFY(onMainThread);

    timer.Start();  // a single-shot timer can be started again
    QTRY_COMPARE_WITH_TIMEOUT(fired, 2, 5000);
  }

  void PeriodicTimerRepeatsUntilStopped() {
    QtTimerFactory factory;
    // Made through QtTimerFactory and used only through ITimer, as the core sees it.
    std::unique_ptr<ITimer> timer = factory.CreateTimer();
    int fired = 0;
    timer->OnTimeout = [&] { ++fired; };
    timer->SetSingleShot(false);
    timer->SetInterval(10);
    timer->Start();
    QTRY_VERIFY_WITH_TIMEOUT(fired >= 3, 5000);
    QVERIFY(timer->IsActive());
    timer->Stop();
    QVERIFY(!timer->IsActive());
    // Counted at Stop; 200 ms more of a 10 ms timer would add about twenty firings if Stop had not
    // held.
    const int atStop = fired;
    QTest::qWait(200);
    QCOMPARE(fired, atStop);
  }

  // The intervals the core uses (the reply timer's 1000 and 5000 ms, the
  // transfer timer's 10 ms) and a few between, all running at once: no
  // firing comes before its time, counted from before Start.
  void NeverFiresBeforeItsInterval() {
    using Clock = std::chrono::steady_clock;
    QtTimerFactory factory;
    const int singleShots[] = {20, 100, 250, 1000, 4850, 5000};
    std::vector<std::unique_ptr<ITimer>> timers;
    // Zero marks a timer that has not fired yet; each timer writes only its own slot.
    std::vector<Clock::duration> firedAfter(std::size(singleShots), Clock::duration::zero());
    const Clock::time_point started = Clock::now();
    for (std::size_t i = 0; i < std::size(singleShots); ++i) {
      timers.push_back(factory.CreateTimer());
      timers.back()->SetSingleShot(true);
      timers.back()->SetInterval(singleShots[i]);
      // i is captured by value, so each handler keeps its own index after the loop moves on.
      timers.back()->OnTimeout = [&, i] { firedAfter[i] = Clock::now() - started; };
      timers.back()->Start();
    }
    std::unique_ptr<ITimer> periodic = factory.CreateTimer();
    int ticks = 0;
    bool tickEarly = false;
    periodic->SetInterval(10);
    periodic->OnTimeout = [&] {
      ++ticks;
      // Tick n must come at least 10 * n ms after started, e.g. a third tick before 30 ms counts
      // as early; started is taken before this timer's Start.
      tickEarly = tickEarly || Clock::now() - started < std::chrono::milliseconds(10 * ticks);
    };
    periodic->Start();

    // The last interval, 5000 ms, is the longest, so its firing means all have fired; 30 s leaves
    // room on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(firedAfter.back() != Clock::duration::zero(), 30000);
    periodic->Stop();
    for (std::size_t i = 0; i < std::size(singleShots); ++i) {
      // On failure the message gives the interval in ms and the measured time in microseconds.
      QVERIFY2(firedAfter[i] >= std::chrono::milliseconds(singleShots[i]),
               qPrintable(QString("%1 ms timer fired after %2 us")
                              .arg(singleShots[i])
                              .arg(std::chrono::duration_cast<std::chrono::microseconds>(firedAfter[i]).count())));
    }
    QVERIFY(ticks > 0);
    QVERIFY(!tickEarly);
  }

  // The handler may stop its own timer and replace its own OnTimeout.
  void HandlerMayStopAndReplaceItself() {
    QtTimer timer;
    int first = 0, second = 0;
    timer.OnTimeout = [&] {
      ++first;
      timer.Stop();
      // The replacement is set while the old handler is still running; it is expected to run only
      // after the next Start.
      timer.OnTimeout = [&] { ++second; };
    };
    timer.SetInterval(10);
    timer.Start();
    QTRY_COMPARE_WITH_TIMEOUT(first, 1, 5000);
    // Ten intervals pass with no further call to either handler, so the Stop made inside the
    // handler held.
    QTest::qWait(100);
    QCOMPARE(first, 1);
    QCOMPARE(second, 0);
    timer.Start();
    QTRY_VERIFY_WITH_TIMEOUT(second >= 1, 5000);
  }

  void PostFromWorkerRunsInOrderOnTheMainThread() {
    QtMainThread mainThread;
    constexpr int Count = 200;
    std::vector<int> order;  // touched on the main thread only
    bool allOnMainThread = true;
    QThread* const guiThread = QCoreApplication::instance()->thread();
    // Atomic, since the worker writes it while the main thread polls it.
    std::atomic<bool> posted{false};
    std::thread worker([&] {
      for (int i = 0; i < Count; ++i) {
        mainThread.Post([&, i] {
          allOnMainThread = allOnMainThread && QThread::currentThread() == guiThread;
          order.push_back(i);
        });
      }
      posted = true;
    });
    // The worker is joined only after all its Post calls have returned.
    QTRY_VERIFY_WITH_TIMEOUT(posted.load(), 10000);
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(order.size()), Count, 10000);
    QVERIFY(allOnMainThread);
    // Tasks from one thread must run in the order they were posted.
    for (int i = 0; i < Count; ++i) QCOMPARE(order[static_cast<std::size_t>(i)], i);
  }

  void PostNeverRunsTheTaskInsidePost() {
    QtMainThread mainThread;
    bool ran = false;
    mainThread.Post([&] { ran = true; });
    // Checked straight after Post returns: the task has not run yet and waits for the event loop.
    QVERIFY(!ran);
    QTRY_VERIFY_WITH_TIMEOUT(ran, 5000);
  }

  void TasksStillQueuedAtDestructionAreDropped() {
    bool ran = false;
    {
      QtMainThread mainThread;
      mainThread.Post([&] { ran = true; });
    }
    QTest::qWait(100);
    // The event loop runs for 100 ms after the QtMainThread is gone, and the task it held never
    // runs.
    QVERIFY(!ran);
  }

  void FailingTaskDoesNotStopTheOthers() {
    QtMainThread mainThread;
    bool after = false;
    // The throwing task is expected to log exactly this warning; declaring it beforehand lets the
    // test expect it.
    QTest::ignoreMessage(QtWarningMsg, "Main-thread task failed: boom");
    mainThread.Post([] { throw std::runtime_error("boom"); });
    // Posted after the throwing task, so it runs only if the failure did not end the queue.
    mainThread.Post([&] { after = true; });
    QTRY_VERIFY_WITH_TIMEOUT(after, 5000);
  }
};

}  // namespace dtu

// QTEST_MAIN creates the application object whose main thread and event loop these tests rely on.
QTEST_MAIN(dtu::EventLoopSeamsTest)
#include "event_loop_seams_test.moc"
