/*
 * Writes catalogue texts, looked up by key, into the captions, hints, list items and menu items of
 * the window's controls. The parameter group's caption joins a work-mode name to a suffix.
 */
#include "form/WindowTexts.h"

#include <string>

#include "lang/LangTable.h"
#include "form/MainForm.h"

namespace dtu {

void SetCaptionText(TControl& control, std::string_view key) { control.SetCaption(LangText(key)); }

void SetLabelOfEdit(TEdit& edit, std::string_view key) { edit.SetCaption(LangText(key)); }

void SetHintText(TControl& control, std::string_view key) { control.SetHint(LangText(key)); }

void SetLabelTextAndHint(TControl& label, std::string_view key, std::string_view hintKey) {
  SetCaptionText(label, key);
  SetHintText(label, hintKey);
}

void SetSocketCaption(TCheckBox& box, std::string_view key, std::string_view letter) {
  // The letter is appended as given, not looked up.
  box.SetCaption(LangText(key) + std::string(letter));
}

void SetComboItemText(TComboBox& combo, int index, std::string_view key) {
  combo.SetItemText(index, LangText(key));
}

void SetMenuItemText(TMenuContainer& menu, int index, std::string_view key) {
  // A null from ItemAt, for an index outside the menu, leaves everything unchanged.
  if (TMenuItem* item = menu.ItemAt(index)) item->SetCaption(LangText(key));
}

void SetParamGroupCaption(TFrm_Main& form, int mode) {
  static constexpr std::string_view kModeKeys[] = {"lang_rbNetTran", "lang_rbHttpd", "lang_rbSmsTran", "lang_rbUdc"};
  // Out-of-range modes such as -1 or 4 fall back to the first key, lang_rbNetTran.
  const std::string_view key = (mode >= 0 && mode <= 3) ? kModeKeys[mode] : kModeKeys[0];
  // The second look-up finds the row by its text, in the current language.
  form.rzgrpbxPara.SetCaption(LangText(LangText(key)) + LangText("lang_rzgrpbxPara"));
}

}  // namespace dtu
