#pragma once
// Which action a window-wide short cut runs.
#include "form/Menus.h"

namespace dtu {

class TAction;
class TControl;
class TFrm_Main;

// The enabled action whose short cut is `key`, or nullptr: the key then goes
// to `focused` (the control with the focus, or nullptr). The port box keeps
// plain Enter for itself: it ends a device path typed there.
TAction* ShortCutAction(TFrm_Main& form, TShortCut key, const TControl* focused);

}  // namespace dtu
