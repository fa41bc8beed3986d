/*
 * Picks which parameter area a wheel message scrolls, and by one line in which direction.
 */
#include "form/WheelScroll.h"

#include "form/MainForm.h"

namespace dtu {

std::optional<TWheelStep> ApplicationEvents1Message(TFrm_Main& form, bool pointerInPara, bool paraShown,
                                                    bool pointerInBase, int wheelDelta) {
  // A zero amount is not positive, so it gives +1, one line down.
  const int lines = wheelDelta > 0 ? -1 : 1;
  if (pointerInPara && paraShown) return TWheelStep{&form.advscrlbxPara, lines};
  if (pointerInBase) return TWheelStep{&form.advscrlbxBase, lines};
  return std::nullopt;
}

int advscrlbxBaseMouseWheel(int wheelDelta) { return wheelDelta < 0 ? 1 : -1; }

}  // namespace dtu
