// How long the main thread spends putting 65535 coloured lines into the
// dialog pane through the log model and its Qt view, on the offscreen
// platform with the pane shown. Three ways the lines can come: one line per
// event-loop turn (each received block a single line, each turn painted),
// bursts of 16 lines per turn, and all lines in one turn.
#include <time.h>

#include <cstdio>
#include <functional>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QtGlobal>

#include "gui/DialogPanesView.h"
#include "support/Gbk.h"
#include "app/DialogLog.h"

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Logs line `i` in one of the four colours, as a session mixes them; the
// neutral lines are Chinese, as the tool's own messages are in Chinese mode.
void LogOne(dtu::TDialogLog& log, std::size_t i) {
  static const std::string chinese = dtu::Gbk("参数查询完毕 ");
  const std::string n = std::to_string(i);
  switch (i % 4) {
    case 0: log.LogSent("AT+SOCKA=TCP,test.example.com," + n); break;
    case 1: log.LogReceived("+SOCKA:TCP,test.example.com," + n); break;
    case 2: log.LogInfo(chinese + n); break;
    default: log.LogError("+ERR:" + n); break;
  }
}

void Run(const char* name, std::size_t linesPerTurn, bool hexMirror) {
  dtu::TDialogLog log;
  dtu::TDialogPanesView view(log);
  view.SetHexMirrorOn(hexMirror);
  view.resize(520, 420);
  view.show();
  QApplication::processEvents();

  const std::size_t total = dtu::TDialogLog::LineLimit;  // the last one clears the pane
  std::size_t shownBeforeClear = 0;
  QElapsedTimer wall;
  wall.start();
  const double cpuStart = ThreadCpuSeconds();
  for (std::size_t i = 0; i < total;) {
    for (std::size_t k = 0; k < linesPerTurn && i < total; ++k, ++i) {
      if (i + 1 == total) {
        // Let the queued lines in before the limit clears, so every line was in the pane.
        while (view.edtDialog()->HasPending() || view.edtDialogHex()->HasPending()) {
          QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        shownBeforeClear = static_cast<std::size_t>(view.edtDialog()->blockCount());
      }
      LogOne(log, i);
    }
    QApplication::processEvents();
  }
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
  std::printf("%-34s %6zu lines  main-thread CPU %7.3f s  wall %7.3f s  (%zu lines shown before the limit cleared the pane)\n",
              name, total, cpu, wallSeconds, shownBeforeClear);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Run("one line per event-loop turn", 1, false);
  Run("16 lines per event-loop turn", 16, false);
  Run("all lines in one turn", dtu::TDialogLog::LineLimit, false);
  Run("16 per turn, hex mirror on", 16, true);
  return 0;
}
