/*
 * Handles the About window. Showing it resets the picture's click count and writes the language
 * texts and the version. Clicks on the picture, the website label and the OK button go out through
 * the optional Services callbacks.
 */
#include "form/AboutForm.h"

#include <limits>

#include "support/Version.h"
#include "form/WindowTexts.h"

namespace dtu {

Tfrm_About::Tfrm_About() {
  img_About.SetPictureName(kPictureName);
  btn_About_Yes.OnClick = [this](TButton&) {
    if (Services.Close) Services.Close();
  };
}

void Tfrm_About::FormShow() {
  aboutClickCount_ = 0;
  ApplyAboutTexts(*this);
  lbl_version.SetCaption(" V" + FileVersionText());
}

void Tfrm_About::img_AboutClick() {
  const std::int32_t before = aboutClickCount_;
  // Endless clicking stops counting rather than wrapping back to the fifth click.
  if (aboutClickCount_ < std::numeric_limits<std::int32_t>::max()) ++aboutClickCount_;
  // before is the count ahead of this click, so only the fifth click passes true; the sixth and
  // later pass false again.
  if (Services.SetHexMirrorOn) Services.SetHexMirrorOn(before == 4);
}

void Tfrm_About::lbl_About_WebsiteClick() {
  // The address is the label's caption, which ApplyAboutTexts takes from the language table.
  const std::string& address = lbl_About_Website.Caption();
  if (address.empty()) return;
  if (Services.OpenDocument) Services.OpenDocument(address);
}

void ApplyAboutTexts(Tfrm_About& form) {
  SetCaptionText(form.frm_About, "lang_About_Title");
  SetCaptionText(form.lbl_SoftName, "lang_About_SoftName");
  SetCaptionText(form.lbl_About_version, "lang_About_Version");
  SetCaptionText(form.lbl_Aboutl_Description, "lang_About_Description");
  SetCaptionText(form.lbl_About_Contact, "lang_About_Contact");
  SetCaptionText(form.lbl_About_Website, "lang_About_Website");
  SetCaptionText(form.lbl_About_Tel, "lang_About_Tel");
  SetCaptionText(form.lbl_About_Email, "lang_About_Email");
  SetCaptionText(form.btn_About_Yes, "lang_About_OK");
}

}  // namespace dtu
