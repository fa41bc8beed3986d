#pragma once
// The About window as a toolkit-free model: its controls under the window's
// own names, the click counter of the picture and the handlers. The picture
// switches the dialog pane's hex mirror; the view supplies how (TAboutServices).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "form/Controls.h"

namespace dtu {

// What the About window asks of its surroundings. Either may be left empty,
// which makes the request do nothing.
struct TAboutServices {
  // Sets HexMirrorOn and shows edtDialogHex exactly when it is on.
  std::function<void(bool on)> SetHexMirrorOn;
  // The system's "open" action for a document or web address.
  std::function<void(const std::string& address)> OpenDocument;
  // Closes the window.
  std::function<void()> Close;
};

class Tfrm_About {
 public:
  // The picture resource shown by img_About.
  static constexpr std::string_view kPictureName = "ABOUT";

  Tfrm_About();
  Tfrm_About(const Tfrm_About&) = delete;
  Tfrm_About& operator=(const Tfrm_About&) = delete;

  TAboutServices Services;

  const std::vector<TControl*>& Controls() const { return controls_.All(); }
  TControl* FindControl(std::string_view name) const { return controls_.Find(name); }

  // Clicks on the picture since the window was last shown.
  std::int32_t AboutClickCount() const { return aboutClickCount_; }

  // Runs each time the window is shown: restarts the count and writes the
  // texts of the current language and the program's version.
  void FormShow();
  // The fifth click after showing turns the hex mirror on; every other click
  // turns it off.
  void img_AboutClick();
  // Hands the label's text to the open action; an empty text does nothing.
  void lbl_About_WebsiteClick();

 private:
  TControlList controls_;  // declared before the controls, which register in it
  std::int32_t aboutClickCount_ = 0;

 public:
  TWindow frm_About{controls_, "frm_About"};  // its caption is the window title
  TImage img_About{controls_, "img_About"};
  TLabel lbl_SoftName{controls_, "lbl_SoftName"};
  TLabel lbl_About_version{controls_, "lbl_About_version"};
  TLabel lbl_version{controls_, "lbl_version"};
  TLabel lbl_Aboutl_Description{controls_, "lbl_Aboutl_Description"};
  TLabel lbl_About_Contact{controls_, "lbl_About_Contact"};
  TLabel lbl_About_Website{controls_, "lbl_About_Website"};
  TLabel lbl_About_Tel{controls_, "lbl_About_Tel"};
  TLabel lbl_About_Email{controls_, "lbl_About_Email"};
  TButton btn_About_Yes{controls_, "btn_About_Yes"};  // OnClick closes the window
};

// Writes the texts of the current language into the About window: the title
// and every label except lbl_version, and the OK button.
void ApplyAboutTexts(Tfrm_About& form);

}  // namespace dtu
