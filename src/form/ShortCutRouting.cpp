/*
 * Finds the action a short cut runs by scanning the form's controls in order, so the first enabled
 * action bound to that key wins.
 */
#include "form/ShortCutRouting.h"

#include "form/MainForm.h"

namespace dtu {

TAction* ShortCutAction(TFrm_Main& form, TShortCut key, const TControl* focused) {
  if (key == TShortCut::None) return nullptr;
  if (key == TShortCut::Enter && focused == &form.cbbOpenCom) return nullptr;
  for (TControl* control : form.Controls()) {
    auto* action = dynamic_cast<TAction*>(control);
    if (action != nullptr && action->Enabled() && action->ShortCut() == key) return action;
  }
  return nullptr;
}

}  // namespace dtu
