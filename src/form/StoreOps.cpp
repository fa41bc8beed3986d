/*
 * Puts wire values from the module or Cfg.ini into the window's controls, one helper for each wire
 * form. Each helper looks up the parameter row where needed. It then sets the controls and runs
 * the reaction that a user's change to that control would run, so dependent controls follow.
 */
#include "form/StoreOps.h"

#include <string>
#include <vector>

#include "lang/LangTable.h"
#include "support/TextHelpers.h"
#include "form/MainForm.h"
#include "vocab/ParameterTable.h"
#include "form/Reactions.h"

namespace dtu {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

void ApplyWorkMode(TFrm_Main& form, std::string_view value) {
  // All four buttons are cleared first, so a value that matches no mode leaves no mode selected.
  for (TRadioButton* button : {&form.rbNetTran, &form.rbHttpd, &form.rbSmsTran, &form.rbUdc}) {
    button->SetChecked(false);
  }
  // "NET" and "HTTPD" must match exactly, while SMS and UDC are found anywhere in the value. The
  // NET test comes first, so plain "NET" never reaches the substring tests.
  if (value == "NET") {
    form.rbNetTran.SetChecked(true);
  } else if (value == "HTTPD") {
    form.rbHttpd.SetChecked(true);
  } else if (Contains(value, "SMS")) {
    form.rbSmsTran.SetChecked(true);
  } else if (Contains(value, "UDC")) {
    form.rbUdc.SetChecked(true);
  }
}

void ApplyOnOff(TCheckBox& box, std::string_view value) {
  if (value == "ON") {
    box.SetChecked(true);
  } else if (value == "OFF") {
    box.SetChecked(false);
  }
  // A value other than "ON" or "OFF" keeps the current tick. The box is flipped and flipped back
  // so that it passes through a change even when the value matched its state.
  const bool ticked = box.Checked();
  box.SetChecked(!ticked);
  box.SetChecked(ticked);
}

void ApplyEditText(TEdit& edit, std::string_view value) { edit.SetText(value); }

void ApplyComboText(TComboBox& combo, std::string_view value) {
  // Items compare without regard to ASCII case, so "none" selects "NONE". A value matching no item
  // clears the selection instead of keeping the old one.
  for (int i = 0; i < combo.ItemCount(); ++i) {
    if (SameTextAscii(combo.ItemText(i), value)) {
      combo.SetItemIndex(i);
      return;
    }
  }
  combo.SetItemIndex(-1);
}

void ApplyComboToken(TFrm_Main& form, TCmd cmd, TComboBox& combo, std::string_view value) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr) return;
  // A cloud value must be exactly "id,password". For example, "abc,pw" puts "abc" into slot 3 and
  // "pw" into edtCloudPa, while any other field count changes nothing.
  if (row->Form == TWireForm::Cloud) {
    const std::vector<std::string> fields = SplitCommaText(value);
    if (fields.size() != 2) return;
    form.SetRegDataSlot(row->Slot, fields[0]);
    form.Find<TEdit>(row->Controls[1])->SetText(fields[1]);
    return;
  }
  // Rows with a slot write the slot without touching the combo box. These are ICCID, MEID, IMEI,
  // REGID and REGDT.
  if (row->Slot >= 0) {
    form.SetRegDataSlot(row->Slot, value);
    return;
  }
  if (row->Form != TWireForm::ItemToken) return;
  // A token that names no item keeps the old selection. For REGTP, "IMEI" selects item 1.
  if (const auto item = ItemOfToken(cmd, value)) combo.SetItemIndex(*item);
  // The registration type's reaction runs even when the token selects nothing.
  if (&combo == &form.cbbRegTp) cbbRegTpChange(form);
}

void ApplyListValue(TFrm_Main& form, TCmd cmd, std::string_view value) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr) return;
  const std::vector<std::string> fields = SplitCommaText(value);
  if (row->Form == TWireForm::Uart && fields.size() == 5) {
    for (std::size_t i = 0; i < fields.size(); ++i) ApplyComboText(*form.Find<TComboBox>(row->Controls[i]), fields[i]);
  } else if (row->Form == TWireForm::HostPort && fields.size() == 2) {
    for (std::size_t i = 0; i < fields.size(); ++i) form.Find<TEdit>(row->Controls[i])->SetText(fields[i]);
  }
}

void ApplySocket(TFrm_Main& form, TCmd cmd, std::string_view value) {
  const auto index = SocketOf(cmd);
  if (!index) return;
  // A socket value is "protocol,address,port". The protocol reaction runs last, so a UDP value
  // also forces the long connection and hides the link-type list.
  const std::vector<std::string> fields = SplitCommaText(value);
  if (fields.size() != 3) return;
  const TFrm_Main::TSocketControls socket = form.Socket(*index);
  ApplyComboText(socket.Protocol, fields[0]);
  socket.Addr.SetText(fields[1]);
  socket.Port.SetText(fields[2]);
  cbbProtocolChange(form, socket.Protocol);
}

void ApplyHardwareSign(TFrm_Main& form, THdVerSign sign) {
  // The sign is stored in the family before the list is relabelled. Item 1 of cbbRegTp is named
  // MEID for the first kind and IMEI for the second and third, and an unknown sign only logs a
  // request to update firmware.
  SetHardwareSign(form.Family(), sign);
  switch (sign) {
    case THdVerSign::HdUnknown:
      form.Log().LogError(LangText("info_PlsUpFw"));
      break;
    case THdVerSign::HdKind1:
      form.cbbRegTp.SetItemText(1, LangText("lang_cbbRegTp1_MEID"));
      break;
    case THdVerSign::HdKind2:
    case THdVerSign::HdKind3:
      form.cbbRegTp.SetItemText(1, LangText("lang_cbbRegTp1_IMEI"));
      break;
    default:
      break;  // a value outside the four families: nothing more
  }
}

}  // namespace dtu
