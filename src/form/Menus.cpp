/*
 * Implements menu-item ticking and clicking. Each item adds itself to its parent container on
 * construction. A radio item's tick clears the other radio items of the same group among its
 * parent's items.
 */
#include "form/Menus.h"

namespace dtu {

TMenuItem* TMenuContainer::ItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<size_t>(index)];
}

TMenuItem::TMenuItem(TControlList& owner, std::string name, TMenuContainer& parent, int tag)
    : TMenuItem(owner, std::move(name), parent, tag, TOptions{}) {}

TMenuItem::TMenuItem(TControlList& owner, std::string name, TMenuContainer& parent, int tag, TOptions options)
    : TControl(owner, std::move(name), TControlKind::MenuItem, tag), parent_(parent), options_(options) {
  parent_.AddItem(this);
}

void TMenuItem::SetChecked(bool checked) {
  if (checked && options_.RadioItem) {
    for (TMenuItem* other : parent_.Items()) {
      // The other items change through Assign rather than their own SetChecked, so clearing one
      // never recurses.
      if (other != this && other->options_.RadioItem && other->options_.GroupIndex == options_.GroupIndex) {
        other->Assign(other->checked_, false, TAspect::Checked);
      }
    }
  }
  Assign(checked_, checked, TAspect::Checked);
}

void TMenuItem::Click() {
  if (IsSeparator()) return;
  // A radio item with AutoCheck always ends ticked, while a plain one flips. Either way, OnClick
  // then sees the new state.
  if (options_.AutoCheck) SetChecked(options_.RadioItem ? true : !checked_);
  if (OnClick) OnClick(*this);
}

}  // namespace dtu
