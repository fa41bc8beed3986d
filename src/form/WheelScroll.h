#pragma once
// Mouse-wheel scrolling of the two parameter areas. The view knows where the
// pointer is; the model decides which area scrolls and which way.
#include <optional>

namespace dtu {

class TFrm_Main;
class TControl;

// One line of scrolling: -1 up, +1 down.
struct TWheelStep {
  TControl* Area;
  int Lines;
};

// A wheel message of the application, before delivery: page 0's area wins
// over the global area; the message is consumed when a step is returned and
// delivered as usual otherwise. Positive wheel amounts scroll up.
// Deliberately, page 0's area takes the wheel only while its page is shown
// (`paraShown`): the pointer over another page scrolls the global area under
// it, not a page the user cannot see.
std::optional<TWheelStep> ApplicationEvents1Message(TFrm_Main& form, bool pointerInPara, bool paraShown,
                                                    bool pointerInBase, int wheelDelta);

// A wheel message that reaches an area itself: negative amounts scroll down.
int advscrlbxBaseMouseWheel(int wheelDelta);

}  // namespace dtu
