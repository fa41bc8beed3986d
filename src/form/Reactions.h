#pragma once
// The reactions that tie the parameter controls together. The form wires them
// to its controls; program steps that need a list's reaction call it here.
#include <optional>
#include <string>

namespace dtu {

class TFrm_Main;
class TRadioButton;
class TCheckBox;
class TComboBox;

// The work-mode switch, run when a mode button becomes selected: banner,
// parameter group caption, page, UDC layout. Tags other than 0, 1, 2 do nothing.
void rbWkmokClick(TFrm_Main& form, TRadioButton& sender);

// Shows, hides, enables and forces the controls that UDC mode (`udc`) changes.
// Leaving UDC mode shows and enables them again but restores no value.
void ApplyUdcLayout(TFrm_Main& form, bool udc);

// The registration-type reaction: shows the slot of the selected type, sets
// the read-only state, the cloud and hex controls' visibility, captions, hints.
void cbbRegTpChange(TFrm_Main& form);

// Shows the group box that the sender's tag names while it is ticked.
void rzchckbxEnableClick(TFrm_Main& form, TCheckBox& sender);

// TCP shows the socket's connection-type list; UDP forces the long
// connection and hides the list; no selection changes nothing.
void cbbProtocolChange(TFrm_Main& form, TComboBox& sender);

// Converts the data of the sender's hex box between text and hex digits.
void rzchckbxHexClick(TFrm_Main& form, TCheckBox& sender);

// The banner resource for a mode button's tag in the current language:
// "NET_CN", "HTTP_EN", ...; none for a tag other than 0, 1, 2.
std::optional<std::string> BannerName(int tag, bool chinese);

// The current language as the language table holds it (false without a table).
bool IsChineseNow();

}  // namespace dtu
