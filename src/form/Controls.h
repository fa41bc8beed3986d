#pragma once
// The control kinds of the form model.
//
// Convention for reactions: a check box whose tick changes and a radio button
// that becomes selected run their OnClick, whoever made the change. A combo
// selection set by a program step (SetItemIndex) runs no reaction; a user's
// selection (UserSelect) runs OnChange. Steps that need a combo's reaction
// after setting it run the reaction themselves.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "form/Control.h"

namespace dtu {

// Controls with nothing but the common state.
template <TControlKind K>
class TPlainControl : public TControl {
 public:
  TPlainControl(TControlList& owner, std::string name, int tag = 0)
      : TControl(owner, std::move(name), K, tag) {}
};
using TLabel = TPlainControl<TControlKind::Label>;
using TGroupBox = TPlainControl<TControlKind::GroupBox>;
using TTabSheet = TPlainControl<TControlKind::Page>;
using TScrollBox = TPlainControl<TControlKind::ScrollBox>;
using TToolBar = TPlainControl<TControlKind::ToolBar>;
using TTextPane = TPlainControl<TControlKind::TextPane>;  // content kept by the dialog log
using TWindow = TPlainControl<TControlKind::Window>;

class TButton : public TControl {
 public:
  TButton(TControlList& owner, std::string name, int tag = 0)
      : TControl(owner, std::move(name), TControlKind::Button, tag) {}

  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index) { Assign(imageIndex_, index, TAspect::ImageIndex); }

  // The user's click (or a program step acting as one).
  void Click() {
    if (OnClick) OnClick(*this);
  }
  std::function<void(TButton&)> OnClick;

 private:
  int imageIndex_ = 0;
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TControlList& owner, std::string name, int tag = 0)
      : TControl(owner, std::move(name), TControlKind::CheckBox, tag) {}

  bool Checked() const { return checked_; }
  // A change of the tick runs OnClick, for the user's clicks and program steps alike.
  void SetChecked(bool checked);
  void Toggle() { SetChecked(!checked_); }

  std::function<void(TCheckBox&)> OnClick;

 private:
  bool checked_ = false;
};

class TRadioButton;

// Radio buttons of which at most one is selected.
class TRadioGroup {
 public:
  void Add(TRadioButton* button) { buttons_.push_back(button); }
  const std::vector<TRadioButton*>& Buttons() const { return buttons_; }

 private:
  std::vector<TRadioButton*> buttons_;
};

class TRadioButton : public TControl {
 public:
  TRadioButton(TControlList& owner, std::string name, TRadioGroup& group, int tag = 0);

  bool Checked() const { return checked_; }
  // Selecting clears the others of the group and then runs OnClick; clearing
  // runs nothing, and selecting the selected button changes nothing.
  void SetChecked(bool checked);

  std::function<void(TRadioButton&)> OnClick;

 private:
  void Uncheck() { Assign(checked_, false, TAspect::Checked); }

  TRadioGroup& group_;
  bool checked_ = false;
};

class TComboBox : public TControl {
 public:
  // `editable`: the shown text can be typed over (it then writes the selected item).
  TComboBox(TControlList& owner, std::string name, int tag = 0, bool editable = false)
      : TControl(owner, std::move(name), TControlKind::ComboBox, tag), editable_(editable) {}

  const std::vector<std::string>& Items() const { return items_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // Empty text for an index outside the list.
  std::string ItemText(int index) const;
  // Replaces the list; the selection is cleared and the details go.
  void SetItems(std::vector<std::string> items);
  // The same with a detail text per item (missing ones are empty): the port
  // box's device descriptions, shown beside the items in the open list and
  // as their tool tips.
  void SetItems(std::vector<std::string> items, std::vector<std::string> details);
  // Empty for an item without one and for an index outside the list.
  std::string ItemDetail(int index) const;
  // Replaces one item's text, the selected index kept; an index outside the list changes nothing.
  void SetItemText(int index, std::string_view text);

  // -1 when nothing is selected.
  int ItemIndex() const { return itemIndex_; }
  // A program step's selection: no reaction. An index outside the list clears it.
  void SetItemIndex(int index);
  // The user's selection: sets the index, then runs OnChange.
  void UserSelect(int index);
  // Runs OnChange, for program steps that want the list's reaction.
  void RunChange() {
    if (OnChange) OnChange(*this);
  }

  // The text shown: the selected item's, or empty without a selection.
  std::string Text() const { return ItemText(itemIndex_); }

  bool Editable() const { return editable_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { Assign(readOnly_, readOnly, TAspect::ReadOnly); }
  // The user typing into an editable list: the text replaces the selected
  // item. Ignored (false) when the list is not editable, read-only, or has no selection.
  bool UserEnterText(std::string_view text);

  std::function<void(TComboBox&)> OnChange;

 private:
  std::vector<std::string> items_;
  std::vector<std::string> details_;  // as long as items_, or empty
  int itemIndex_ = -1;
  bool editable_;
  bool readOnly_ = false;
};

class TEdit : public TControl {
 public:
  TEdit(TControlList& owner, std::string name, TControlKind kind = TControlKind::Edit)
      : TControl(owner, std::move(name), kind) {}

  const std::string& Text() const { return text_; }
  // A program step's text: taken whole, the length limit does not apply.
  void SetText(std::string_view text) { Assign(text_, std::string(text), TAspect::Text); }
  // The user's text: ignored (false) when read-only; cut to MaxLength
  // characters (a GBK double-byte character counts as one).
  bool UserEnterText(std::string_view text);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { Assign(readOnly_, readOnly, TAspect::ReadOnly); }
  // 0: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int maxLength) { Assign(maxLength_, maxLength, TAspect::MaxLength); }

  // A secret: the edit shows a dot per character and lets nothing copy the
  // text out. The text itself is unchanged.
  bool Concealed() const { return concealed_; }
  void SetConcealed(bool concealed) { Assign(concealed_, concealed, TAspect::Concealed); }

 private:
  std::string text_;
  bool readOnly_ = false;
  int maxLength_ = 0;
  bool concealed_ = false;
};

class TProgressBar : public TControl {
 public:
  TProgressBar(TControlList& owner, std::string name)
      : TControl(owner, std::move(name), TControlKind::ProgressBar) {}

  int TotalParts() const { return totalParts_; }
  void SetTotalParts(int total) { Assign(totalParts_, total, TAspect::Progress); }
  int PartsComplete() const { return partsComplete_; }
  void SetPartsComplete(int done) { Assign(partsComplete_, done, TAspect::Progress); }

 private:
  int totalParts_ = 100;
  int partsComplete_ = 0;
};

class TPageControl : public TControl {
 public:
  TPageControl(TControlList& owner, std::string name)
      : TControl(owner, std::move(name), TControlKind::PageControl) {}

  int PageIndex() const { return pageIndex_; }
  void SetPageIndex(int index) { Assign(pageIndex_, index, TAspect::PageIndex); }

 private:
  int pageIndex_ = 0;
};

class TImage : public TControl {
 public:
  TImage(TControlList& owner, std::string name)
      : TControl(owner, std::move(name), TControlKind::Image) {}

  // The resource name of the picture shown (e.g. "NET_CN"); empty for none.
  const std::string& PictureName() const { return pictureName_; }
  void SetPictureName(std::string_view name) { Assign(pictureName_, std::string(name), TAspect::Picture); }

 private:
  std::string pictureName_;
};

// The application object: its title is the caption; the hint settings apply
// to every control.
class TApplicationControl : public TControl {
 public:
  TApplicationControl(TControlList& owner, std::string name)
      : TControl(owner, std::move(name), TControlKind::Application) {}

  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { Assign(showHint_, show, TAspect::ShowHint); }
  // How long a hint stays on screen, in ms.
  int HintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(int ms) { Assign(hintHidePause_, ms, TAspect::ShowHint); }

 private:
  bool showHint_ = true;
  int hintHidePause_ = 2500;
};

}  // namespace dtu
