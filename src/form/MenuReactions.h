#pragma once
// Reactions of the main menu and of the console's two choice menus.
#include <string_view>

namespace dtu {

class TFrm_Main;
class TMenuItem;

// The reseller's web page that N1 opens; not part of the tool, so empty here.
inline constexpr std::string_view kResellerWebPage = "";

// The main menu's items, told apart by name: mni_Exit, mni_Cn, mni_En,
// mni_About, mni_Hint, mni_Up, mni_WorkOrder. Other names do nothing.
void mni_MenuClick(TFrm_Main& form, TMenuItem& sender);
void N1Click(TFrm_Main& form);

// The send-key choice of pmSend: tag 1 Enter sends, tag 2 Ctrl+Enter sends
// (the other key appends a line); tag 3 only toggles its own tick.
void pmSendClick(TFrm_Main& form, TMenuItem& sender);

// The send type of pmSendType: tag 1 the serial line, tag 2 SMS.
void pmSendTypeClick(TFrm_Main& form, TMenuItem& sender);

}  // namespace dtu
