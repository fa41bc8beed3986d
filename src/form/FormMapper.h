#pragma once
// The one place where the module's parameters meet the window's controls:
// settings read from the controls, and a value (a module's reply, a Cfg.ini
// key) applied to them through the parameter table, with the window's own
// reactions: the double toggle of a check box, the hex boxes, the lists'
// change reactions.
#include <string_view>

#include "vocab/Settings.h"

namespace dtu {

class TFrm_Main;
class TCheckBox;
class TComboBox;
class TEdit;

// The parameters as the controls hold them now, the hex and advanced boxes
// included.
TSettings SettingsFromForm(const TFrm_Main& form);

// A value as Cfg.ini gives it, onto the parameter's controls (the store
// operations: a value a control cannot take changes nothing).
void ApplyToForm(TFrm_Main& form, TCmd cmd, std::string_view value);

// A module's reply: the hex data rows tick their hex box first, since the
// module keeps that data as hex digits.
void ApplyReplyToForm(TFrm_Main& form, TCmd cmd, std::string_view value);

// The control of a parameter as the type its wire form implies; nullptr when
// the parameter has none of that type.
TCheckBox* OnOffBox(const TFrm_Main& form, TCmd cmd);  // OnOff
TEdit* TextEdit(const TFrm_Main& form, TCmd cmd);      // Text, HexData in an edit
TComboBox* ChoiceList(const TFrm_Main& form, TCmd cmd);  // ItemText, ItemToken
// The hex box of a HexData row; nullptr for others.
TCheckBox* HexBox(const TFrm_Main& form, TCmd cmd);

}  // namespace dtu
