#include "form/Reactions.h"

#include "lang/LangTable.h"
#include "support/TextHelpers.h"
#include "form/MainForm.h"
#include "vocab/ParameterTable.h"
#include "form/StoreOps.h"
#include "form/WindowTexts.h"

namespace dtu {
namespace {

constexpr int kUdcMode = 3;
constexpr int kCloudType = 3;
constexpr int kUserType = 4;
constexpr int kUserSlot = 4;

// edtCloudPa and the registration Hex box exist only for the network mode's
// cloud and user-defined types.
void ShowTypeControls(TFrm_Main& form) {
  const int type = form.cbbRegTp.ItemIndex();
  const bool net = form.rbNetTran.Checked();
  form.edtCloudPa.SetVisible(type == kCloudType && net);
  form.rzchckbxRegDtHex.SetVisible(type == kUserType && net);
}

}  // namespace

bool IsChineseNow() { return LangTable != nullptr && LangTable->IsChinese; }

std::optional<std::string> BannerName(int tag, bool chinese) {
  static constexpr std::string_view kModeParts[] = {"NET", "HTTP", "SMS"};
  if (tag < 0 || tag > 2) return std::nullopt;
  return std::string(kModeParts[tag]) + (chinese ? "_CN" : "_EN");
}

void rbWkmokClick(TFrm_Main& form, TRadioButton& sender) {
  const auto banner = BannerName(sender.Tag(), IsChineseNow());
  if (!banner) return;
  form.imgWkMod.SetPictureName(*banner);
  SetParamGroupCaption(form, form.CurrentWorkMode());
  form.rzpgcntrlPara.SetPageIndex(sender.Tag());
  ApplyUdcLayout(form, form.CurrentWorkMode() == kUdcMode);
}

void ApplyUdcLayout(TFrm_Main& form, bool udc) {
  // Registration on, sent once at connection.
  if (udc) {
    form.rzchckbxRegEn.SetChecked(true);
    ApplyComboToken(form, TCmd::REGSND, form.cbbRegSnd, "LINK");
  }
  // The UDC identity replaces the registration type and data.
  for (TControl* c : {static_cast<TControl*>(&form.lblRegTp), static_cast<TControl*>(&form.cbbRegTp),
                      static_cast<TControl*>(&form.cbbRegDt), static_cast<TControl*>(&form.lblRegDt)}) {
    c->SetVisible(!udc);
  }
  form.edtUdcId.SetVisible(udc);
  form.lblUdcId.SetVisible(udc);
  // The type's own controls, then the sending choice, which UDC fixes.
  ShowTypeControls(form);
  form.cbbRegSnd.SetVisible(!udc);
  form.lblRegSnd.SetVisible(!udc);
  // The data box explains what it holds in UDC mode.
  form.cbbRegDt.SetHint(udc ? LangText("hint_cbbRegDt_Udc") : std::string());
  // UDC fixes the registration: its switches are not the user's.
  form.rzchckbxRegDtHex.SetEnabled(!udc);
  form.cbbRegTp.SetEnabled(!udc);
  form.rzchckbxRegEn.SetEnabled(!udc);
  // Heartbeat always on in UDC mode, its data and sending fixed.
  if (udc) form.rzchckbxHeartEn.SetChecked(true);
  form.lblHeartDt.SetVisible(!udc);
  form.edtHeartDt.SetVisible(!udc);
  form.rzchckbxHeartDtHex.SetVisible(!udc);
  if (udc) ApplyComboToken(form, TCmd::HEARTSND, form.cbbHeartSnd, "NET");
  form.cbbHeartSnd.SetVisible(!udc);
  form.lblHeartSnd.SetVisible(!udc);
  form.rzchckbxHeartEn.SetEnabled(!udc);
  // Long connections only.
  for (int i = 0; i < 4; ++i) {
    TComboBox& linkType = form.Socket(i).LinkType;
    if (udc) ApplyComboToken(form, SocketCmds(i).LinkType, linkType, "LONG");
    linkType.SetEnabled(!udc);
  }
  // No socket index in UDC mode.
  form.rzchckbxSOCKIND.SetVisible(!udc);
  if (udc) form.rzchckbxSOCKIND.SetChecked(false);
}

void cbbRegTpChange(TFrm_Main& form) {
  const int type = form.cbbRegTp.ItemIndex();
  form.cbbRegDt.SetItemIndex(type);
  // ICCID and module identity come from the module.
  form.cbbRegDt.SetReadOnly(type == 0 || type == 1);
  ShowTypeControls(form);
  if (type == kCloudType) {
    form.lblRegDt.SetCaption(LangText("lang_CloudIdPw"));
    form.cbbRegDt.SetHint(LangText("lang_lblCloudId"));
    form.edtCloudPa.SetHint(LangText("lang_lblCloudPa"));
  } else {
    form.lblRegDt.SetCaption(form.cbbRegTp.Text());
    form.cbbRegDt.SetHint("");
    form.edtCloudPa.SetHint("");
  }
}

void rzchckbxEnableClick(TFrm_Main& form, TCheckBox& sender) {
  TGroupBox* group = nullptr;
  switch (sender.Tag()) {
    case 1: group = &form.rzgrpbxSktA; break;
    case 2: group = &form.rzgrpbxSktB; break;
    case 3: group = &form.rzgrpbxHeart; break;
    case 4: group = &form.rzgrpbxReg; break;
    case 5: group = &form.rzgrpbxMore; break;
    case 6: group = &form.rzgrpbxSktC; break;
    case 7: group = &form.rzgrpbxSktD; break;
    default: return;
  }
  group->SetVisible(sender.Checked());
}

void cbbProtocolChange(TFrm_Main& form, TComboBox& sender) {
  const int tag = sender.Tag();
  if (tag < 1 || tag > 4) return;
  TComboBox& linkType = form.Socket(tag - 1).LinkType;
  switch (sender.ItemIndex()) {
    case 0:  // TCP
      linkType.SetVisible(true);
      break;
    case 1:  // UDP: always a long connection
      linkType.SetItemIndex(1);
      linkType.SetVisible(false);
      break;
    default:
      break;
  }
}

void rzchckbxHexClick(TFrm_Main& form, TCheckBox& sender) {
  const auto convert = [&sender](const std::string& text) {
    return sender.Checked() ? TextToHex(text, "") : HexToText(text);
  };
  switch (sender.Tag()) {
    case 1:
      form.edtHeartDt.SetText(convert(form.edtHeartDt.Text()));
      break;
    case 2:
      // Converts the user-defined data itself. The list keeps showing the
      // slot of the registration type: a reply that ticks the box while
      // another type is shown must neither overwrite slot 4 with that type's
      // data nor leave the user data shown under another type.
      form.SetRegDataSlot(kUserSlot, convert(form.RegDataSlot(kUserSlot)));
      break;
    default:
      break;
  }
}

}  // namespace dtu
