#pragma once
// The store operations: how a value from a module reply, from Cfg.ini or from
// a window reaction goes into the controls, so that the same text has the same
// effect whichever way it came. Values are GBK bytes; tokens compare exactly.
#include <string_view>

#include "vocab/Vocabulary.h"

namespace dtu {

class TFrm_Main;
class TCheckBox;
class TComboBox;
class TEdit;

// Clears the four mode buttons, then selects rbNetTran for exactly "NET",
// rbHttpd for exactly "HTTPD", rbSmsTran for a value containing "SMS",
// rbUdc for one containing "UDC"; otherwise none. Selecting runs the switch.
void ApplyWorkMode(TFrm_Main& form, std::string_view value);

// "ON" ticks, "OFF" unticks, anything else leaves the box; then the box is
// switched to the opposite state and back, so its reaction runs twice and
// what depends on it follows its final state.
void ApplyOnOff(TCheckBox& box, std::string_view value);

void ApplyEditText(TEdit& edit, std::string_view value);

// Selects the first item equal to `value` with ASCII case ignored; none
// matching leaves no selection. Runs no reaction.
void ApplyComboText(TComboBox& combo, std::string_view value);

// The list and slot rows of the parameter table: a registration data slot
// takes the value; the cloud row with exactly two fields its slot and code
// box; a token list selects the token's item (an unknown token leaves it).
// The registration type's list then always runs its change reaction; no
// other list's reaction runs. Other rows do nothing.
void ApplyComboToken(TFrm_Main& form, TCmd cmd, TComboBox& combo, std::string_view value);

// The serial line's five fields onto its lists (ApplyComboText); a host and
// port onto their two edits. A wrong field count changes nothing.
void ApplyListValue(TFrm_Main& form, TCmd cmd, std::string_view value);

// A socket row with exactly three fields: protocol (ApplyComboText), address,
// port, then the socket's protocol reaction. Otherwise nothing.
void ApplySocket(TFrm_Main& form, TCmd cmd, std::string_view value);

// Sets HardwareSign. HdUnknown logs the firmware warning in red; HdKind1 gives
// item 1 of cbbRegTp the MEID text and makes IdentityCmd MEID; HdKind2 and
// HdKind3 the IMEI text and IMEI. The list's selection is kept.
void ApplyHardwareSign(TFrm_Main& form, THdVerSign sign);

}  // namespace dtu
