/*
 * Implements the setters that do more than assign. A reaction runs only after the state has
 * changed, combo selections and details stay in range of the items, and text the user types into
 * an edit is cut by characters rather than bytes.
 */
#include "form/Controls.h"

namespace dtu {
namespace {

// Byte length of the first `count` characters of a GBK text; a lead byte
// 0x81..0xFE with a following byte forms one character.
size_t GbkPrefixLength(std::string_view text, int count) {
  size_t pos = 0;
  for (int n = 0; n < count && pos < text.size(); ++n) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // For bytes C4 E3 41 with count 2, the lead C4 takes two bytes and 41 takes one, giving 3. A
    // lead byte that is the last byte counts alone.
    pos += (lead >= 0x81 && lead <= 0xFE && pos + 1 < text.size()) ? 2 : 1;
  }
  return pos;
}

}  // namespace

void TCheckBox::SetChecked(bool checked) {
  // Assign returns false when the tick is unchanged, so OnClick runs only on a real change.
  if (!Assign(checked_, checked, TAspect::Checked)) return;
  if (OnClick) OnClick(*this);
}

TRadioButton::TRadioButton(TControlList& owner, std::string name, TRadioGroup& group, int tag)
    : TControl(owner, std::move(name), TControlKind::RadioButton, tag), group_(group) {
  group_.Add(this);
}

void TRadioButton::SetChecked(bool checked) {
  if (!checked) {
    Uncheck();
    return;
  }
  if (checked_) return;
  // The other buttons are cleared before this one is set, so observers never see two selected
  // buttons, and clearing runs no OnClick.
  for (TRadioButton* other : group_.Buttons()) {
    if (other != this) other->Uncheck();
  }
  Assign(checked_, true, TAspect::Checked);
  if (OnClick) OnClick(*this);
}

std::string TComboBox::ItemText(int index) const {
  if (index < 0 || index >= ItemCount()) return {};
  return items_[static_cast<size_t>(index)];
}

void TComboBox::SetItems(std::vector<std::string> items) { SetItems(std::move(items), {}); }

void TComboBox::SetItems(std::vector<std::string> items, std::vector<std::string> details) {
  items_ = std::move(items);
  details_ = std::move(details);
  // Details are padded or cut to the item count so ItemDetail stays aligned, while an empty
  // details list stays empty.
  if (!details_.empty()) details_.resize(items_.size());
  Notify(TAspect::Items);
  Assign(itemIndex_, -1, TAspect::ItemIndex);
}

std::string TComboBox::ItemDetail(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= details_.size()) return {};
  return details_[static_cast<size_t>(index)];
}

void TComboBox::SetItemText(int index, std::string_view text) {
  if (index < 0 || index >= ItemCount()) return;
  auto& item = items_[static_cast<size_t>(index)];
  if (item == text) return;
  item = std::string(text);
  Notify(TAspect::Items);
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= ItemCount()) index = -1;
  Assign(itemIndex_, index, TAspect::ItemIndex);
}

void TComboBox::UserSelect(int index) {
  SetItemIndex(index);
  RunChange();
}

bool TComboBox::UserEnterText(std::string_view text) {
  if (!editable_ || readOnly_ || itemIndex_ < 0) return false;
  SetItemText(itemIndex_, text);
  return true;
}

bool TEdit::UserEnterText(std::string_view text) {
  if (readOnly_) return false;
  // With maxLength_ 3, five GBK double-byte characters keep 6 bytes.
  if (maxLength_ > 0) text = text.substr(0, GbkPrefixLength(text, maxLength_));
  SetText(text);
  return true;
}

}  // namespace dtu
