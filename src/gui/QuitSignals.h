#pragma once
// Ending the program from a terminal (Ctrl+C, kill, a closed terminal) goes
// through the window's ordinary close, so its close sequence runs and Cfg.ini
// is saved. The handler only hands the request over; the Qt main thread
// calls the given function. On POSIX systems these are signals; a Windows
// console's Ctrl+C and Ctrl+Break are the interrupt, and its close, log-off
// and shut-down the terminate.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace dtu {

struct TWindowServices;

// The requests by their POSIX signal numbers, the same on every system.
inline constexpr int kQuitHangUp = 1;      // SIGHUP
inline constexpr int kQuitInterrupt = 2;   // SIGINT
inline constexpr int kQuitTerminate = 15;  // SIGTERM

class TQuitSignals : public QObject {
 public:
  // Catches SIGINT, SIGTERM and SIGHUP until destroyed, and tells the last
  // one caught (kQuit...). One at a time.
  explicit TQuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  ~TQuitSignals() override;
  TQuitSignals(const TQuitSignals&) = delete;
  TQuitSignals& operator=(const TQuitSignals&) = delete;

 private:
  struct TReceiver;  // the system's side

  std::function<void(int signal)> onSignal_;
  std::unique_ptr<TReceiver> receiver_;
};

// Closes the window for a quit signal. SIGTERM and SIGHUP come from a session
// that ends or from a kill, with nobody there to answer a message box: what
// the close would show (a save of Cfg.ini that failed, with its reason) goes
// to `report` instead, and the window goes. SIGINT closes as the user would.
void CloseForQuitSignal(QWidget& window, TWindowServices& services, int signal,
                        const std::function<void(const std::string& message)>& report);

}  // namespace dtu
