/*
 * Runs the window's creation and close sequences as fixed, ordered lists of optional steps.
 * RunStep guards each step, so a failing step is reported through the form's ShowMessage service
 * and the remaining steps still run. Each sequence returns true only when no step failed.
 */
#include "app/Lifecycle.h"

#include <exception>
#include <string>

#include "lang/LangTable.h"
#include "form/MainForm.h"
#include "form/WindowTexts.h"

namespace dtu {
namespace {

// Runs one step; a failure is shown to the user. True when it did not fail.
bool RunStep(TFrm_Main& form, const std::function<void()>& step) {
  // An empty step counts as success.
  if (!step) return true;
  std::string message;
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  // Without a ShowMessage service a failure shows only in the return value.
  if (form.Services.ShowMessage) form.Services.ShowMessage(message);
  return false;
}

}  // namespace

bool FormCreate(TFrm_Main& form, const TFormCreateSteps& steps) {
  bool ok = RunStep(form, steps.InitLanguage);
  // The call comes before `&& ok`, so short-circuiting never skips a step after an earlier
  // failure.
  ok = RunStep(form, steps.LoadConfigFile) && ok;
  ok = RunStep(form, steps.ApplyLanguage) && ok;
  ok = RunStep(form, [&] {
         form.rbHttpd.SetChecked(true);
         // With no HexMirrorOn step the hex pane stays hidden.
         form.edtDialogHex.SetVisible(steps.HexMirrorOn && steps.HexMirrorOn());
       }) && ok;
  ok = RunStep(form, steps.CreateOrderList) && ok;
  ok = RunStep(form, steps.LayoutPortToolBar) && ok;
  return ok;
}

bool FormClose(TFrm_Main& form, const TFormCloseSteps& steps) {
  bool ok = RunStep(form, steps.ReleaseFirmwareFile);
  ok = RunStep(form, steps.DestroyOrderList) && ok;
  ok = RunStep(form, steps.SaveConfigFile) && ok;
  ok = RunStep(form, steps.ReleaseConfigFile) && ok;
  ok = RunStep(form, steps.FreeLanguage) && ok;
  return ok;
}

}  // namespace dtu
