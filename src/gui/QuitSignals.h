#pragma once
// Ending the program from a terminal (Ctrl+C, kill, a closed terminal) goes
// through the window's ordinary close, so its close sequence runs and Cfg.ini
// is saved. The signal handler only writes a byte to a pipe; the Qt main
// thread reads it and calls the given function.
#include <QObject>

#include <functional>
#include <string>

class QSocketNotifier;
class QWidget;

namespace dtu {

struct TWindowServices;

class TQuitSignals : public QObject {
 public:
  // Catches SIGINT, SIGTERM and SIGHUP until destroyed, and tells the last
  // one caught. One at a time.
  explicit TQuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  ~TQuitSignals() override;
  TQuitSignals(const TQuitSignals&) = delete;
  TQuitSignals& operator=(const TQuitSignals&) = delete;

 private:
  void Drain();

  std::function<void(int signal)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

// Closes the window for a quit signal. SIGTERM and SIGHUP come from a session
// that ends or from a kill, with nobody there to answer a message box: what
// the close would show (a save of Cfg.ini that failed, with its reason) goes
// to `report` instead, and the window goes. SIGINT closes as the user would.
void CloseForQuitSignal(QWidget& window, TWindowServices& services, int signal,
                        const std::function<void(const std::string& message)>& report);

}  // namespace dtu
