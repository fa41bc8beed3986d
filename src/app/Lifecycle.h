#pragma once
// The main window's creation and close sequences. The steps that belong to
// other parts of the program come in as functions, so the application wires
// them and tests can watch the order; an empty step is skipped.
#include <functional>

namespace dtu {

class TFrm_Main;

struct TFormCreateSteps {
  std::function<void()> InitLanguage;       // language table, catalogue, lang.txt
  std::function<void()> LoadConfigFile;     // Cfg.ini into the controls
  std::function<void()> ApplyLanguage;      // texts of the current language
  std::function<bool()> HexMirrorOn;        // whether edtDialogHex is shown
  std::function<void()> CreateOrderList;    // an empty order list
  std::function<void()> LayoutPortToolBar;  // keeps Label1 at the tool bar's right end
};

// Runs the steps in order; between the texts and the order list rbHttpd is
// selected, so every start ends in HTTPD mode.
// A step that throws has its message shown through Services.ShowMessage and
// the sequence goes on with the next step, so the window never runs with a
// later step missing. True when no step failed.
bool FormCreate(TFrm_Main& form, const TFormCreateSteps& steps);

struct TFormCloseSteps {
  std::function<void()> ReleaseFirmwareFile;
  std::function<void()> DestroyOrderList;
  std::function<void()> SaveConfigFile;
  std::function<void()> ReleaseConfigFile;  // right after saving
  std::function<void()> FreeLanguage;
};

// Runs the close steps in order; the serial port is not closed. A step that
// throws is reported like in FormCreate and the later steps still run. True
// when no step failed.
bool FormClose(TFrm_Main& form, const TFormCloseSteps& steps);

}  // namespace dtu
