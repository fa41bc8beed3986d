#pragma once
// Writing catalogue texts (LangText of a key) into the window.
#include <string_view>

namespace dtu {

class TFrm_Main;
class TControl;
class TEdit;
class TCheckBox;
class TComboBox;
class TMenuContainer;

void SetCaptionText(TControl& control, std::string_view key);
// The caption of the label attached to a labelled edit.
void SetLabelOfEdit(TEdit& edit, std::string_view key);
void SetHintText(TControl& control, std::string_view key);
void SetLabelTextAndHint(TControl& label, std::string_view key, std::string_view hintKey);
// LangText(key) followed by the socket's letter.
void SetSocketCaption(TCheckBox& box, std::string_view key, std::string_view letter);
// Replaces one item's text, the selection kept; an index outside the list is ignored.
void SetComboItemText(TComboBox& combo, int index, std::string_view key);
// The caption of a menu's item at `index` (separators count); outside the menu: ignored.
void SetMenuItemText(TMenuContainer& menu, int index, std::string_view key);

// The caption of rzgrpbxPara: the mode's text (looked up twice) followed by
// LangText("lang_rzgrpbxPara"). Mode as CurrentWorkMode: 0..3, other values as 0.
void SetParamGroupCaption(TFrm_Main& form, int mode);

// Writes the texts of the current language into every caption, hint and list
// item of the window, reloads the banner, logs the six start lines, and puts
// the console back on sending through the serial port.
void ApplyLanguage(TFrm_Main& form);

}  // namespace dtu
