/*
 * Closes the window for a quit request. For kQuitTerminate or kQuitHangUp, ShowMessage is swapped
 * for `report` during the close and restored afterwards.
 */
#include "gui/QuitSignals.h"

#include <QWidget>

#include "form/MainForm.h"

namespace dtu {

void CloseForQuitSignal(QWidget& window, TWindowServices& services, int signal,
                        const std::function<void(const std::string& message)>& report) {
  if (signal != kQuitTerminate && signal != kQuitHangUp) {
    window.close();
    return;
  }
  const auto shown = services.ShowMessage;
  services.ShowMessage = report;
  window.close();
  services.ShowMessage = shown;
}

}  // namespace dtu
