#pragma once
// Menus, menu items and actions. Unlike check boxes, a menu item runs its
// reaction only when clicked: a program step that sets its tick runs nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "form/Control.h"

namespace dtu {

class TMenuItem;

// Keys that start actions in the whole window.
enum class TShortCut : std::uint8_t { None, Enter, CtrlEnter, CtrlDelete, CtrlA, CtrlC, CtrlV, CtrlQ };

// What holds menu items in order: a menu, or an item with a submenu.
// Separators are items too, so indexes count them.
class TMenuContainer {
 public:
  const std::vector<TMenuItem*>& Items() const { return items_; }
  // The item at `index`, or nullptr outside the list.
  TMenuItem* ItemAt(int index) const;
  void AddItem(TMenuItem* item) { items_.push_back(item); }

 private:
  std::vector<TMenuItem*> items_;
};

// A main menu or a pop-up menu.
class TMenu : public TControl, public TMenuContainer {
 public:
  TMenu(TControlList& owner, std::string name)
      : TControl(owner, std::move(name), TControlKind::Menu) {}
};

class TMenuItem : public TControl, public TMenuContainer {
 public:
  struct TOptions {
    bool Separator = false;
    bool RadioItem = false;  // ticking it clears the radio items of its group
    int GroupIndex = 0;
    bool AutoCheck = false;  // a click toggles the tick (a radio item: ticks it)
  };

  TMenuItem(TControlList& owner, std::string name, TMenuContainer& parent, int tag = 0);
  TMenuItem(TControlList& owner, std::string name, TMenuContainer& parent, int tag, TOptions options);

  bool IsSeparator() const { return options_.Separator; }
  bool RadioItem() const { return options_.RadioItem; }
  int GroupIndex() const { return options_.GroupIndex; }
  bool AutoCheck() const { return options_.AutoCheck; }

  bool Checked() const { return checked_; }
  // No reaction runs. Ticking a radio item clears the other radio items of
  // its group under the same parent.
  void SetChecked(bool checked);

  // The user's click: the automatic tick, then OnClick.
  void Click();
  std::function<void(TMenuItem&)> OnClick;

  // The letter that opens or chooses the item from the keyboard (Alt+letter
  // in the menu bar, the letter in an open menu); 0 for none. The caption
  // stays as the catalogue has it: the view marks the letter in it, or adds
  // it in parentheses when the caption has no such letter (Chinese texts).
  // A change notifies the Caption aspect.
  char MnemonicKey() const { return mnemonicKey_; }
  void SetMnemonicKey(char key) { Assign(mnemonicKey_, key, TAspect::Caption); }

  // The key that runs the item's click from anywhere in the window.
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut) { Assign(shortCut_, shortCut, TAspect::ShortCut); }

 private:
  TMenuContainer& parent_;
  TOptions options_;
  bool checked_ = false;
  char mnemonicKey_ = 0;
  TShortCut shortCut_ = TShortCut::None;
};

class TAction : public TControl {
 public:
  TAction(TControlList& owner, std::string name, TShortCut shortCut)
      : TControl(owner, std::move(name), TControlKind::Action), shortCut_(shortCut) {}

  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut) { Assign(shortCut_, shortCut, TAspect::ShortCut); }

  void Execute() {
    if (OnExecute) OnExecute(*this);
  }
  std::function<void(TAction&)> OnExecute;

 private:
  TShortCut shortCut_;
};

}  // namespace dtu
