#pragma once
// Binders: one small class per control kind that mirrors a form-model control
// on its Qt object and reports back to the control every change of the
// object's value that the binder did not write: the user's clicks and typing,
// and equally an assistive tool's actions and text settings. Model changes
// reach the object at once through the control's observer; while a binder
// writes into its object, the object's signals come from the model and are
// not reported back (no feedback loops).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include "form/Control.h"

class QWidget;

namespace dtu {

class TControl;

// What a combo box whose widget can be typed into, but whose model list is
// not editable (the port list), does on the user's side; empty members do nothing.
struct TComboHooks {
  std::function<void()> DropDown;  // the list is about to open
  std::function<void()> CloseUp;   // the list has closed
  // The user has finished typing a text that differs from the shown item.
  std::function<void(const std::string& text)> TextEntered;
};

class TBinder : public QObject {
  Q_OBJECT

 public:
  // Subscribes to `control`; call Refresh once the binder is fully made.
  TBinder(TControl& control, QObject* target);
  ~TBinder() override;
  TBinder(const TBinder&) = delete;
  TBinder& operator=(const TBinder&) = delete;

  TControl& Control() const { return control_; }
  QObject* Target() const { return target_; }

  // Writes every aspect of the control into the object.
  void Refresh();
  // While held, the control's changes are only noted; Release writes each
  // changed aspect once, in Refresh's order. For a start-up that changes
  // many controls, some several times, before the window is seen.
  void Hold() { held_ = true; }
  void Release();

 protected:
  // Writes one aspect into the object; aspects the kind does not show are ignored.
  virtual void Update(TAspect aspect) = 0;

  // True while the binder itself writes into the object.
  bool Updating() const { return updating_ > 0; }

 private:
  void Apply(TAspect aspect);

  TControl& control_;
  QPointer<QObject> target_;
  int subscription_ = 0;
  int updating_ = 0;
  bool held_ = false;
  std::uint32_t pending_ = 0;  // one bit per aspect changed while held
};

// Makes the binder for `control` on `target`, or nullptr when the object is
// not of a type that can show a control of that kind. `mainWindow` is the
// window the application's title and hints belong to.
std::unique_ptr<TBinder> MakeBinder(TControl& control, QObject* target, QWidget* mainWindow = nullptr);

// Extra hooks a few binders take after they are made.
void SetComboHooks(TBinder& binder, TComboHooks hooks);
// The icon a button shows for each value of its image index.
void SetButtonImages(TBinder& binder, std::function<QIcon(int imageIndex)> images);

// A caption as a button, check box, group box or menu shows it: '&' stands
// for itself, not for a mnemonic.
QString LiteralCaption(std::string_view gbk);

// A menu caption with its mnemonic letter marked: the first occurrence of
// the letter (either case) gets the mark; a caption without the letter gets
// it appended in parentheses, "文件(&F)". Other '&' stand for themselves.
QString MenuCaption(std::string_view gbk, char mnemonicKey);

// The resource path of a picture name: ":/banners/" + lower-case name + ".png".
QString PictureResource(std::string_view pictureName);

// Binds every control of a form to the object under `root` whose objectName
// is the control's name ("Frm_Main" is the root window itself, "Application"
// the QApplication). Made `held`, the widgets take the controls' state at
// the first ReleaseUpdates.
class TFormBinding {
 public:
  TFormBinding(const std::vector<TControl*>& controls, QWidget* root, bool held = false);
  ~TFormBinding();
  TFormBinding(const TFormBinding&) = delete;
  TFormBinding& operator=(const TFormBinding&) = delete;

  // The binder of the control named `name`, or nullptr.
  TBinder* Find(std::string_view name) const;
  // Controls without an object of that name, or with one that cannot show them.
  const std::vector<TControl*>& Unbound() const { return unbound_; }
  // Hold and Release of every binder.
  void HoldUpdates();
  void ReleaseUpdates();

 private:
  std::vector<std::unique_ptr<TBinder>> binders_;
  std::vector<TControl*> unbound_;
};

}  // namespace dtu
