#pragma once
// The main window's creation and close sequences. The steps that belong to
// other parts of the program come in as functions, so the application wires
// them and tests can watch the order; an empty step is skipped.
#include <functional>

namespace dtu {

class TFrm_Main;

struct TFormCreateSteps {
  std::function<void()> InitLanguage;       // 2. language table, catalogue, lang.txt
  std::function<void()> LoadConfigFile;     // 3. Cfg.ini into the controls
  std::function<void()> ApplyLanguage;      // 4. texts of the current language
  std::function<bool()> HexMirrorOn;        // 5. whether edtDialogHex is shown
  std::function<void()> CreateOrderList;    // 6.
  std::function<void()> LayoutPortToolBar;  // 7. keeps Label1 at the tool bar's right end
};

// The standard language steps: InitLanguage(), ApplyLanguage(form).
TFormCreateSteps DefaultFormCreateSteps(TFrm_Main& form);

// Runs steps 2 to 7 in order; step 5 selects rbHttpd, so every start ends in
// HTTPD mode. (Step 1, the user's short date format, has no counterpart here.)
// A step that throws has its message shown through Services.ShowMessage and
// the sequence goes on with the next step, so the window never runs with a
// later step missing. True when no step failed.
bool FormCreate(TFrm_Main& form, const TFormCreateSteps& steps);

struct TFormCloseSteps {
  std::function<void()> ReleaseFirmwareFile;  // 1.
  std::function<void()> DestroyOrderList;     // 2.
  std::function<void()> SaveConfigFile;       // 3.
  std::function<void()> ReleaseConfigFile;    // 3. right after saving
  std::function<void()> FreeLanguage;         // 4.
};

// The standard language step: FreeLanguage().
TFormCloseSteps DefaultFormCloseSteps();

// Runs the close steps in order; the serial port is not closed. A step that
// throws is reported like in FormCreate and the later steps still run. True
// when no step failed.
bool FormClose(TFrm_Main& form, const TFormCloseSteps& steps);

}  // namespace dtu
