/*
 * Connects form model controls to Qt objects. Each TBinder subscribes to its control's aspect
 * changes and passes them to the Update of its kind's subclass, which writes the widget, action or
 * application. While a binder is held, changes only set one bit per aspect, and Release replays
 * each pending aspect once. MakeBinder binds one control. TFormBinding binds a window's whole
 * control list in one pass, finding targets by object name in an index built once, and keeps the
 * controls that nothing matched. Each new binder is refreshed with every aspect before it is
 * returned.
 */
#include "gui/Binders.h"

#include <iterator>
#include <map>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QWidget>

#include "gui/BinderKinds.h"
#include "gui/GbkQString.h"
#include "form/Controls.h"
#include "form/Menus.h"

namespace dtu {
namespace {

// Refresh and Release walk the aspects in this order, so Items is written before ItemIndex and
// Text.
constexpr TAspect kAllAspects[] = {
    TAspect::Visible,   TAspect::Enabled, TAspect::Caption,  TAspect::Hint,      TAspect::Tag,
    TAspect::Checked,   TAspect::Items,   TAspect::ItemIndex, TAspect::Text,     TAspect::ReadOnly,
    TAspect::MaxLength, TAspect::Progress, TAspect::PageIndex, TAspect::Picture, TAspect::ImageIndex,
    TAspect::ShortCut,  TAspect::ShowHint, TAspect::Concealed,
};
// Every aspect is in the list once, and each has a bit of a held binder's pending set.
static_assert(std::size(kAllAspects) == static_cast<std::size_t>(TAspect::Concealed) + 1);
// The pending set is a 32-bit mask indexed by the aspect's value, so there can be at most 32
// aspects.
static_assert(std::size(kAllAspects) <= 32);

// The label whose buddy is `edit`, in the edit's window.
QLabel* BuddyLabelOf(QLineEdit* edit) {
  for (QLabel* label : edit->window()->findChildren<QLabel*>()) {
    if (label->buddy() == edit) return label;
  }
  return nullptr;
}

// The objects below a window by name, and its labels by buddy: found in one
// walk, where a search per control would walk the whole window each time.
struct TWindowIndex {
  explicit TWindowIndex(QWidget* root) {
    for (QObject* object : root->findChildren<QObject*>()) {
      // try_emplace keeps the first object found with a name; later objects with the same name are
      // not reachable through Named.
      if (!object->objectName().isEmpty()) byName.try_emplace(object->objectName(), object);
      if (auto* label = qobject_cast<QLabel*>(object); label != nullptr && label->buddy() != nullptr) {
        // Likewise, the first label found with a given buddy wins.
        buddyLabels.try_emplace(label->buddy(), label);
      }
    }
  }
  QObject* Named(const QString& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  }
  std::map<QString, QObject*> byName;
  std::map<const QWidget*, QLabel*> buddyLabels;
};

template <typename Model>
Model* As(TControl& control) {
  // dynamic_cast returns null when the control's actual type does not match its Kind, and the case
  // below then makes no binder.
  return dynamic_cast<Model*>(&control);
}

std::unique_ptr<TBinder> MakeWidgetBinder(TControl& control, QWidget* widget, const TWindowIndex* index) {
  switch (control.Kind()) {
    case TControlKind::Label:
      if (auto* label = qobject_cast<QLabel*>(widget)) return std::make_unique<TLabelBinder>(control, label);
      break;
    case TControlKind::Button:
      if (auto* button = qobject_cast<QAbstractButton*>(widget); button && As<TButton>(control)) {
        return std::make_unique<TButtonBinder>(*As<TButton>(control), button);
      }
      break;
    case TControlKind::CheckBox:
      if (auto* box = qobject_cast<QAbstractButton*>(widget); box && As<TCheckBox>(control)) {
        return std::make_unique<TCheckBoxBinder>(*As<TCheckBox>(control), box);
      }
      break;
    case TControlKind::RadioButton:
      if (auto* button = qobject_cast<QAbstractButton*>(widget); button && As<TRadioButton>(control)) {
        return std::make_unique<TRadioButtonBinder>(*As<TRadioButton>(control), button);
      }
      break;
    case TControlKind::ComboBox:
      if (auto* combo = qobject_cast<QComboBox*>(widget); combo && As<TComboBox>(control)) {
        return std::make_unique<TComboBoxBinder>(*As<TComboBox>(control), combo);
      }
      break;
    case TControlKind::Edit:
    case TControlKind::LabeledEdit:
      if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && As<TEdit>(control)) {
        QLabel* label = nullptr;
        // Only a labelled edit looks up a label; a plain edit's label stays null.
        if (control.Kind() == TControlKind::LabeledEdit) {
          if (index == nullptr) {
            label = BuddyLabelOf(edit);
          } else if (const auto it = index->buddyLabels.find(edit); it != index->buddyLabels.end()) {
            label = it->second;
          }
        }
        // A labelled edit with no buddy label gets no binder and is reported as unbound.
        if (control.Kind() == TControlKind::LabeledEdit && label == nullptr) break;
        return std::make_unique<TEditBinder>(*As<TEdit>(control), edit, label);
      }
      break;
    case TControlKind::Memo:
      if (auto* memo = qobject_cast<QPlainTextEdit*>(widget); memo && As<TEdit>(control)) {
        return std::make_unique<TMemoBinder>(*As<TEdit>(control), memo);
      }
      break;
    case TControlKind::GroupBox:
      if (auto* group = qobject_cast<QGroupBox*>(widget)) return std::make_unique<TGroupBoxBinder>(control, group);
      break;
    case TControlKind::PageControl:
      if (auto* stack = qobject_cast<QStackedWidget*>(widget); stack && As<TPageControl>(control)) {
        return std::make_unique<TPageControlBinder>(*As<TPageControl>(control), stack);
      }
      break;
    case TControlKind::ProgressBar:
      if (auto* bar = qobject_cast<QProgressBar*>(widget); bar && As<TProgressBar>(control)) {
        return std::make_unique<TProgressBarBinder>(*As<TProgressBar>(control), bar);
      }
      break;
    case TControlKind::Image:
      if (auto* label = qobject_cast<QLabel*>(widget); label && As<TImage>(control)) {
        return std::make_unique<TImageBinder>(*As<TImage>(control), label);
      }
      break;
    case TControlKind::Window:
      // Only a top-level widget can take the window's aspects; any other widget with the window's
      // name stays unbound.
      if (widget->isWindow()) return std::make_unique<TWindowBinder>(control, widget);
      break;
    case TControlKind::TextPane:
    case TControlKind::ScrollBox:
    case TControlKind::ToolBar:
      // These kinds need only the common Visible, Enabled and Hint handling.
      return std::make_unique<TWidgetBinder>(control, widget);
    case TControlKind::Page: {
      // The stack shows one page at a time; a page's own visibility is not the model's.
      if (qobject_cast<QStackedWidget*>(widget->parentWidget()) == nullptr) break;
      return std::make_unique<TWidgetBinder>(control, widget, /*followVisible=*/false);
    }
    case TControlKind::Menu:
      if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget)) {
        return std::make_unique<TMenuBinder>(control, widget);
      }
      break;
    case TControlKind::MenuItem:
      // As a widget, a menu item is a submenu: its QMenu and the menu's own action are bound
      // together.
      if (auto* menu = qobject_cast<QMenu*>(widget); menu && As<TMenuItem>(control)) {
        return std::make_unique<TMenuItemBinder>(*As<TMenuItem>(control), menu->menuAction(), menu);
      }
      break;
    case TControlKind::Application:
    case TControlKind::Action:
      break;
  }
  return nullptr;
}

}  // namespace

TBinder::TBinder(TControl& control, QObject* target) : control_(control), target_(target) {
  // The subscription captures this, so the destructor removes it before the binder goes.
  subscription_ = control_.Subscribe([this](TAspect aspect) { Apply(aspect); });
}

TBinder::~TBinder() { control_.Unsubscribe(subscription_); }

void TBinder::Refresh() {
  // Applying every aspect writes the model's whole state; while the binder is held, this only
  // marks every aspect pending.
  for (TAspect aspect : kAllAspects) Apply(aspect);
}

void TBinder::Release() {
  held_ = false;
  // held_ is cleared before the replay so that Apply writes through. The mask is taken and zeroed
  // first, so aspects raised during the replay are applied directly.
  const std::uint32_t pending = std::exchange(pending_, 0);
  for (TAspect aspect : kAllAspects) {
    if ((pending & (1u << static_cast<unsigned>(aspect))) != 0) Apply(aspect);
  }
}

void TBinder::Apply(TAspect aspect) {
  if (target_ == nullptr) return;
  if (held_) {
    // E.g. a held Text change followed by two Items changes leaves two bits set; Release then
    // applies Items, then Text, once each.
    pending_ |= 1u << static_cast<unsigned>(aspect);
    return;
  }
  // updating_ is above zero for the whole of Update, nested calls included.
  ++updating_;
  Update(aspect);
  --updating_;
}

QString LiteralCaption(std::string_view gbk) {
  QString text = ToQString(gbk);
  // Doubling '&' keeps Qt from reading it as a mnemonic marker, so "A&B" shows as written.
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  return text;
}

QString MenuCaption(std::string_view gbk, char mnemonicKey) {
  QString text = LiteralCaption(gbk);
  if (mnemonicKey == 0 || text.isEmpty()) return text;
  const QChar key = QLatin1Char(mnemonicKey);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      // Skips the character after '&', which after LiteralCaption is the second half of a doubled
      // '&'.
      ++i;  // an escaped '&'
      continue;
    }
    // Marks the first occurrence of the key, case ignored: "Open" with 'o' becomes "&Open".
    if (text[i].toUpper() == key.toUpper()) return text.insert(i, QLatin1Char('&'));
  }
  // With no such letter, the key is appended in brackets: "Help" with 'x' becomes "Help(&X)".
  return text + QStringLiteral("(&") + key.toUpper() + QLatin1Char(')');
}

QString PictureResource(std::string_view pictureName) {
  // The name goes through ToQString and is lower-cased; e.g. "Logo" gives ":/banners/logo.png".
  return QStringLiteral(":/banners/") + ToQString(pictureName).toLower() + QStringLiteral(".png");
}

namespace {

std::unique_ptr<TBinder> MakeBinderFor(TControl& control, QObject* target, QWidget* mainWindow,
                                       const TWindowIndex* index, bool held) {
  if (target == nullptr) return nullptr;
  std::unique_ptr<TBinder> binder;
  if (auto* widget = qobject_cast<QWidget*>(target)) {
    binder = MakeWidgetBinder(control, widget, index);
  } else if (auto* action = qobject_cast<QAction*>(target)) {
    // A QAction target is bound as a menu item without a submenu or as an action, depending on the
    // control's type.
    if (auto* item = As<TMenuItem>(control)) binder = std::make_unique<TMenuItemBinder>(*item, action, nullptr);
    if (auto* act = As<TAction>(control)) binder = std::make_unique<TActionBinder>(*act, action);
  } else if (auto* application = qobject_cast<QApplication*>(target)) {
    if (auto* app = As<TApplicationControl>(control)) {
      binder = std::make_unique<TApplicationBinder>(*app, application, mainWindow);
    }
  }
  if (!binder) return nullptr;
  // Holding before Refresh makes the first refresh only mark every aspect pending, to be written
  // on Release.
  if (held) binder->Hold();
  binder->Refresh();
  return binder;
}

}  // namespace

std::unique_ptr<TBinder> MakeBinder(TControl& control, QObject* target, QWidget* mainWindow) {
  return MakeBinderFor(control, target, mainWindow, nullptr, /*held=*/false);
}

void SetComboHooks(TBinder& binder, TComboHooks hooks) {
  if (auto* combo = qobject_cast<TComboBoxBinder*>(&binder)) combo->SetHooks(std::move(hooks));
}

void SetButtonImages(TBinder& binder, std::function<QIcon(int)> images) {
  if (auto* button = qobject_cast<TButtonBinder*>(&binder)) button->SetImages(std::move(images));
}

TFormBinding::TFormBinding(const std::vector<TControl*>& controls, QWidget* root, bool held) {
  // The index is built once for the whole list and lives only for the constructor; binders keep no
  // reference to it.
  const TWindowIndex index(root);
  for (TControl* control : controls) {
    const QString name = QString::fromStdString(control->Name());
    QObject* target = nullptr;
    if (control->Kind() == TControlKind::Application) {
      target = qApp;
    } else if (root->objectName() == name) {
      // The root is not among its own findChildren, so its name is checked directly.
      target = root;
    } else {
      target = index.Named(name);
    }
    std::unique_ptr<TBinder> binder = MakeBinderFor(*control, target, root, &index, held);
    if (binder) {
      binders_.push_back(std::move(binder));
    } else {
      unbound_.push_back(control);
    }
  }
}

TFormBinding::~TFormBinding() = default;

void TFormBinding::HoldUpdates() {
  // Between HoldUpdates and ReleaseUpdates, changes reach the widgets only at release, once per
  // aspect.
  for (const auto& binder : binders_) binder->Hold();
}

void TFormBinding::ReleaseUpdates() {
  for (const auto& binder : binders_) binder->Release();
}

TBinder* TFormBinding::Find(std::string_view name) const {
  // A linear search by control name returns the first bound control with that name, or null when
  // there is none.
  for (const auto& binder : binders_) {
    if (binder->Control().Name() == name) return binder.get();
  }
  return nullptr;
}

}  // namespace dtu
