/*
 * Enables each pmCls item from the box's flags just before the menu opens; with no box, every item
 * is disabled.
 */
#include "form/ClsMenu.h"

#include "form/MainForm.h"

namespace dtu {

void pmClsPopup(TFrm_Main& form, const TClsMenuTarget& target) {
  form.mniCopy.SetEnabled(target.HasBox && target.HasSelection);
  form.mniPaste.SetEnabled(target.HasBox && !target.ReadOnly && target.ClipboardHasText);
  form.mniSelectAll.SetEnabled(target.HasBox);
  form.mniClear.SetEnabled(target.HasBox);
}

}  // namespace dtu
