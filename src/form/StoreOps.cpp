#include "form/StoreOps.h"

#include <string>
#include <vector>

#include "lang/LangTable.h"
#include "support/TextHelpers.h"
#include "form/MainForm.h"
#include "form/ParameterModel.h"
#include "form/Reactions.h"

namespace dtu {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

void ApplyWorkMode(TFrm_Main& form, std::string_view value) {
  for (TRadioButton* button : {&form.rbNetTran, &form.rbHttpd, &form.rbSmsTran, &form.rbUdc}) {
    button->SetChecked(false);
  }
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
  const bool ticked = box.Checked();
  box.SetChecked(!ticked);
  box.SetChecked(ticked);
}

void ApplyEditText(TEdit& edit, std::string_view value) { edit.SetText(value); }

void ApplyComboText(TComboBox& combo, std::string_view value) {
  for (int i = 0; i < combo.ItemCount(); ++i) {
    if (SameTextAscii(combo.ItemText(i), value)) {
      combo.SetItemIndex(i);
      return;
    }
  }
  combo.SetItemIndex(-1);
}

void ApplyComboToken(TFrm_Main& form, TCmd cmd, TComboBox& combo, std::string_view value) {
  switch (cmd) {
    case TCmd::ICCID: form.SetRegDataSlot(0, value); return;
    case TCmd::MEID:
    case TCmd::IMEI: form.SetRegDataSlot(1, value); return;
    case TCmd::REGID: form.SetRegDataSlot(2, value); return;
    case TCmd::REGDT: form.SetRegDataSlot(4, value); return;
    case TCmd::CLOUD: {
      const std::vector<std::string> fields = SplitCommaText(value);
      if (fields.size() != 2) return;
      form.SetRegDataSlot(3, fields[0]);
      form.edtCloudPa.SetText(fields[1]);
      return;
    }
    case TCmd::ID: form.edtUdcId.SetText(value); return;
    case TCmd::REGTP:
      if (const auto item = ItemOfToken(cmd, value)) combo.SetItemIndex(*item);
      cbbRegTpChange(form);
      return;
    default:
      if (const auto item = ItemOfToken(cmd, value)) combo.SetItemIndex(*item);
      return;
  }
}

void ApplyListValue(TFrm_Main& form, TCmd cmd, std::string_view value) {
  switch (cmd) {
    case TCmd::UART: {
      const std::vector<std::string> fields = SplitCommaText(value);
      if (fields.size() != 5) return;
      TComboBox* lists[] = {&form.cbbBaud, &form.cbbD, &form.cbbS, &form.cbbP, &form.cbbFlow};
      for (size_t i = 0; i < fields.size(); ++i) ApplyComboText(*lists[i], fields[i]);
      return;
    }
    case TCmd::APN: form.lbledtApn.SetText(value); return;
    case TCmd::HTPSV: {
      const std::vector<std::string> fields = SplitCommaText(value);
      if (fields.size() != 2) return;
      form.edtHTPSVIP.SetText(fields[0]);
      form.edtHTPSVPort.SetText(fields[1]);
      return;
    }
    default: return;
  }
}

void ApplySocket(TFrm_Main& form, TCmd cmd, std::string_view value) {
  const auto index = SocketIndexOf(cmd);
  if (!index || SocketCmds(*index).Socket != cmd) return;
  const std::vector<std::string> fields = SplitCommaText(value);
  if (fields.size() != 3) return;
  const TFrm_Main::TSocketControls socket = form.Socket(*index);
  ApplyComboText(socket.Protocol, fields[0]);
  socket.Addr.SetText(fields[1]);
  socket.Port.SetText(fields[2]);
  cbbProtocolChange(form, socket.Protocol);
}

void ApplyHardwareSign(TFrm_Main& form, THdVerSign sign) {
  TModuleFamily& family = form.Family();
  family.HardwareSign = sign;
  switch (sign) {
    case THdVerSign::HdUnknown:
      form.Log().LogError(LangText("info_PlsUpFw"));
      break;
    case THdVerSign::HdKind1:
      form.cbbRegTp.SetItemText(1, LangText("lang_cbbRegTp1_MEID"));
      family.IdentityCmd = TCmd::MEID;
      break;
    case THdVerSign::HdKind2:
    case THdVerSign::HdKind3:
      form.cbbRegTp.SetItemText(1, LangText("lang_cbbRegTp1_IMEI"));
      family.IdentityCmd = TCmd::IMEI;
      break;
    default:
      break;  // a value outside the four families: nothing more
  }
}

}  // namespace dtu
