/*
 * Carries out the clicks of the main menu and the console menus. Main-menu items are told apart by
 * name, console-menu items by tag. Outward requests go through the window's Services, and each is
 * skipped when left empty. A language choice sets the shared language table's flag before
 * ApplyLanguage rewrites the texts.
 */
#include "form/MenuReactions.h"

#include <string>

#include "lang/LangTable.h"
#include "form/MainForm.h"
#include "form/WindowTexts.h"

namespace dtu {
namespace {

void Open(TFrm_Main& form, const std::string& address) {
  if (form.Services.OpenDocument) form.Services.OpenDocument(address);
}

void ChooseLanguage(TFrm_Main& form, TMenuItem& sender, bool chinese) {
  sender.SetChecked(true);
  // With no language table the tick still moves and the texts are still reapplied.
  if (LangTable != nullptr) LangTable->IsChinese = chinese;
  ApplyLanguage(form);
}

}  // namespace

void mni_MenuClick(TFrm_Main& form, TMenuItem& sender) {
  const std::string& name = sender.Name();
  if (name == "mni_Exit") {
    if (form.Services.CloseMainWindow) form.Services.CloseMainWindow();
  } else if (name == "mni_Cn") {
    ChooseLanguage(form, sender, true);
  } else if (name == "mni_En") {
    ChooseLanguage(form, sender, false);
  } else if (name == "mni_About") {
    if (form.Services.ShowAbout) form.Services.ShowAbout();
  } else if (name == "mni_Hint") {
    // mni_Hint has no AutoCheck, so the toggle happens here, and the new tick becomes the
    // application's hint setting.
    sender.SetChecked(!sender.Checked());
    form.Application.SetShowHint(sender.Checked());
  } else if (name == "mni_Up") {
    Open(form, LangText("lang_Menu_DownUrl"));
  } else if (name == "mni_WorkOrder") {
    Open(form, LangText("lang_Menu_WorkOrderUrl"));
  }
}

void N1Click(TFrm_Main& form) {
  if (!kResellerWebPage.empty()) Open(form, std::string(kResellerWebPage));
}

void pmSendClick(TFrm_Main& form, TMenuItem& sender) {
  switch (sender.Tag()) {
    case 1:
      // Setting both shortcuts keeps Enter and Ctrl+Enter each bound to exactly one of the two
      // actions.
      form.actSend.SetShortCut(TShortCut::Enter);
      form.actCR.SetShortCut(TShortCut::CtrlEnter);
      break;
    case 2:
      form.actSend.SetShortCut(TShortCut::CtrlEnter);
      form.actCR.SetShortCut(TShortCut::Enter);
      break;
    default:
      return;  // mniAutoCR ticks itself
  }
  // Ticking a radio item clears its partner in the same group. The chosen item's caption becomes
  // the send button's hint.
  sender.SetChecked(true);
  form.btnSend.SetHint(sender.Caption());
}

void pmSendTypeClick(TFrm_Main& form, TMenuItem& sender) {
  switch (sender.Tag()) {
    case 1:
      form.rztlbrSendTpye.SetVisible(false);
      form.btnSendTpye.SetCaption(LangText("lang_pmSendType0"));
      form.btnSendTpye.SetTag(1);
      break;
    case 2:
      form.rztlbrSendTpye.SetVisible(true);
      form.btnSendTpye.SetCaption(LangText("lang_pmSendType1"));
      form.btnSendTpye.SetTag(2);
      break;
    default:
      break;
  }
}

}  // namespace dtu
