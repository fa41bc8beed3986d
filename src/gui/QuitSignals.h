#pragma once
// Ending the program from a terminal (Ctrl+C, kill, a closed terminal) goes
// through the window's ordinary close, so its close sequence runs and Cfg.ini
// is saved. The signal handler only writes a byte to a pipe; the Qt main
// thread reads it and calls the given function.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace dtu {

class TQuitSignals : public QObject {
 public:
  // Catches SIGINT, SIGTERM and SIGHUP until destroyed. One at a time.
  explicit TQuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  ~TQuitSignals() override;
  TQuitSignals(const TQuitSignals&) = delete;
  TQuitSignals& operator=(const TQuitSignals&) = delete;

 private:
  void Drain();

  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace dtu
