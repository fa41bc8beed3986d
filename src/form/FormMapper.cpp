/*
 * Translates between the parameter table and the window's controls in both directions.
 * SettingsFromForm walks every table row and asks ValueOf for the row's wire text. ApplyToForm
 * looks up one command's row and picks a store operation from the row's wire form. Each row names
 * its controls in Controls, and Nth resolves one by name through the form. The typed lookups
 * (OnOffBox, TextEdit, ChoiceList, HexBox) give nullptr unless the row's wire form matches their
 * type.
 */
#include "form/FormMapper.h"

#include "form/MainForm.h"
#include "form/StoreOps.h"
#include "vocab/ParameterTable.h"

namespace dtu {
namespace {

constexpr std::string_view kModeWords[] = {"NET", "HTTPD", "SMS", "UDC"};

template <typename T>
T* Nth(const TFrm_Main& form, const TParameter& row, std::size_t n) {
  // An empty name gives nullptr without any lookup. A name whose control has another type also
  // gives nullptr, because Find casts dynamically.
  return row.Controls[n].empty() ? nullptr : form.Find<T>(row.Controls[n]);
}

std::string Text(const TFrm_Main& form, const TParameter& row, std::size_t n) {
  // Tries an edit first, then a list. A slot holding neither reads as an empty string, so Fields
  // still keeps its comma positions.
  if (const TEdit* edit = Nth<TEdit>(form, row, n)) return edit->Text();
  if (const TComboBox* list = Nth<TComboBox>(form, row, n)) return list->Text();
  return {};
}

std::string Fields(const TFrm_Main& form, const TParameter& row, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // Commas go only between fields: three fields a, b, c give "a,b,c", and an empty middle field
    // gives "a,,c".
    if (i > 0) text += ',';
    text += Text(form, row, i);
  }
  return text;
}

std::string ValueOf(const TFrm_Main& form, const TParameter& row) {
  switch (row.Form) {
    case TWireForm::WorkMode: {
      const int mode = form.CurrentWorkMode();
      // Indexes 0..3 pick NET, HTTPD, SMS or UDC. Index 4, which CurrentWorkMode returns when no
      // button is ticked, gives an empty value.
      return mode >= 0 && mode < 4 ? std::string(kModeWords[mode]) : std::string();
    }
    case TWireForm::OnOff: return OnOffBox(form, row.Cmd)->Checked() ? "ON" : "OFF";
    case TWireForm::Text:
    case TWireForm::ItemText: return Text(form, row, 0);
    case TWireForm::ItemToken: {
      const TComboBox* list = ChoiceList(form, row.Cmd);
      return std::string(TokenOfItem(row.Cmd, list->ItemIndex()));
    }
    // Four fields come from the row's controls, and the fixed kSentFlow text is appended as a
    // fifth: fields a, b, c, d become "a,b,c,d," followed by kSentFlow.
    case TWireForm::Uart: return Fields(form, row, 4) + "," + std::string(kSentFlow);
    case TWireForm::HostPort: return Fields(form, row, 2);
    case TWireForm::Socket: return Fields(form, row, 3);
    case TWireForm::HexData:
    case TWireForm::RegSlot:
      // A row with a slot number reads that item of cbbRegDt. A negative slot falls back to the
      // row's first control.
      return row.Slot >= 0 ? form.RegDataSlot(row.Slot) : Text(form, row, 0);
    case TWireForm::Cloud: return form.RegDataSlot(row.Slot) + "," + Text(form, row, 1);
    case TWireForm::Logged: return {};
  }
  return {};
}

}  // namespace

TSettings SettingsFromForm(const TFrm_Main& form) {
  TSettings settings;
  for (const TParameter& row : ParameterTable()) settings[row.Cmd] = ValueOf(form, row);
  settings.HeartDtHex = form.rzchckbxHeartDtHex.Checked();
  settings.RegDtHex = form.rzchckbxRegDtHex.Checked();
  settings.ShowMore = form.rzchckbxMore.Checked();
  return settings;
}

void ApplyToForm(TFrm_Main& form, TCmd cmd, std::string_view value) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr) return;
  switch (row->Form) {
    case TWireForm::WorkMode: ApplyWorkMode(form, value); return;
    case TWireForm::OnOff: ApplyOnOff(*OnOffBox(form, cmd), value); return;
    case TWireForm::Text: ApplyEditText(*TextEdit(form, cmd), value); return;
    case TWireForm::ItemText: ApplyComboText(*ChoiceList(form, cmd), value); return;
    case TWireForm::ItemToken: ApplyComboToken(form, cmd, *ChoiceList(form, cmd), value); return;
    case TWireForm::Uart:
    case TWireForm::HostPort: ApplyListValue(form, cmd, value); return;
    case TWireForm::Socket: ApplySocket(form, cmd, value); return;
    case TWireForm::HexData:
    case TWireForm::RegSlot:
    case TWireForm::Cloud:
      // A negative slot means the value belongs in the row's edit. Otherwise it goes through
      // cbbRegDt as a token choice.
      if (row->Slot < 0) {
        ApplyEditText(*TextEdit(form, cmd), value);
      } else {
        ApplyComboToken(form, cmd, form.cbbRegDt, value);
      }
      return;
    case TWireForm::Logged: return;
  }
}

void ApplyReplyToForm(TFrm_Main& form, TCmd cmd, std::string_view value) {
  // The hex box is ticked before the value is applied, so the value meets controls already in hex
  // mode.
  if (TCheckBox* box = HexBox(form, cmd)) box->SetChecked(true);
  ApplyToForm(form, cmd, value);
}

TCheckBox* OnOffBox(const TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr || row->Form != TWireForm::OnOff) return nullptr;
  return Nth<TCheckBox>(form, *row, 0);
}

TEdit* TextEdit(const TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr || (row->Form != TWireForm::Text && row->Form != TWireForm::HexData)) return nullptr;
  return Nth<TEdit>(form, *row, 0);
}

TComboBox* ChoiceList(const TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr || (row->Form != TWireForm::ItemText && row->Form != TWireForm::ItemToken)) return nullptr;
  return Nth<TComboBox>(form, *row, 0);
}

TCheckBox* HexBox(const TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr || row->Form != TWireForm::HexData) return nullptr;
  // The hex box is the window setting whose Key equals the row's HexFlag. No match gives nullptr.
  for (const TWindowSetting& s : WindowSettings())
    if (s.Key == row->HexFlag) return form.Find<TCheckBox>(s.Control);
  return nullptr;
}

}  // namespace dtu
