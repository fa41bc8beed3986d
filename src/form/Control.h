#pragma once
// The base of every control of the form model: a name, a kind, the state all
// controls share, and observers that hear of every change. A view mirrors a
// control by subscribing once and re-reading the aspect it is told about.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dtu {

// What changed in a control.
enum class TAspect : std::uint8_t {
  Visible, Enabled, Caption, Hint, Tag,
  Checked,       // check box, radio button, menu item
  Items,         // combo items (any item text, or the whole list)
  ItemIndex,     // combo selection
  Text,          // edit text
  ReadOnly, MaxLength,
  Progress,      // progress bar total or count done
  PageIndex,     // page control
  Picture,       // image resource name
  ImageIndex,    // button image
  ShortCut,      // action short cut
  ShowHint,      // application hint settings
  Concealed,     // edit text shown as dots
};

// Which kind of widget shows a control; one binder per kind in the view.
enum class TControlKind : std::uint8_t {
  Window, Application, Label, Button, CheckBox, RadioButton, ComboBox,
  Edit, LabeledEdit, Memo, TextPane, GroupBox, PageControl, Page, ScrollBox,
  ToolBar, ProgressBar, Image, Menu, MenuItem, Action,
};

class TControl;

// The controls of one form in creation order; controls register themselves.
class TControlList {
 public:
  void Add(TControl* control) { controls_.push_back(control); }
  const std::vector<TControl*>& All() const { return controls_; }
  TControl* Find(std::string_view name) const;

 private:
  std::vector<TControl*> controls_;
};

class TControl {
 public:
  using TObserver = std::function<void(TAspect)>;

  TControl(TControlList& owner, std::string name, TControlKind kind, int tag = 0);
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string& Name() const { return name_; }
  TControlKind Kind() const { return kind_; }

  int Tag() const { return tag_; }
  void SetTag(int tag) { Assign(tag_, tag, TAspect::Tag); }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { Assign(visible_, visible, TAspect::Visible); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { Assign(enabled_, enabled, TAspect::Enabled); }
  // Caption of labels, buttons, boxes, menu items, the window; for a labelled
  // edit, the caption of its label.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption) { Assign(caption_, std::string(caption), TAspect::Caption); }
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string_view hint) { Assign(hint_, std::string(hint), TAspect::Hint); }

  // Observers run after each change, in the order subscribed. Returns an id
  // for Unsubscribe.
  int Subscribe(TObserver observer);
  void Unsubscribe(int id);

 protected:
  void Notify(TAspect aspect);

  // Sets `field` and notifies when the value differs; true when it did.
  template <typename T>
  bool Assign(T& field, T value, TAspect aspect) {
    if (field == value) return false;
    field = std::move(value);
    Notify(aspect);
    return true;
  }

 private:
  std::string name_;
  TControlKind kind_;
  int tag_;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string hint_;
  int nextObserverId_ = 1;
  std::vector<std::pair<int, TObserver>> observers_;
};

}  // namespace dtu
