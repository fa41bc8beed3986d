#pragma once
// The pop-up menu pmCls of the text boxes: copy, paste, select all, clear.
// The view knows the box it opens on; the model decides which items apply.
namespace dtu {

class TFrm_Main;

// What the view tells of the box pmCls is about to open on.
struct TClsMenuTarget {
  bool HasBox = false;  // false: the box is gone or was never named
  bool HasSelection = false;
  bool ReadOnly = true;
  bool ClipboardHasText = false;
};

// pmCls is about to open: copy needs selected text, paste an editable box
// and text on the clipboard, select all and clear only a box.
void pmClsPopup(TFrm_Main& form, const TClsMenuTarget& target);

}  // namespace dtu
