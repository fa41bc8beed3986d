// The binders of menus, menu items, actions and the application.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>

#include "gui/BinderKinds.h"
#include "gui/GbkQString.h"
#include "gui/ShortCutKeys.h"
#include "form/Controls.h"
#include "form/Menus.h"

namespace dtu {

// ---- menu item ----

TMenuItemBinder::TMenuItemBinder(TMenuItem& control, QAction* action, QMenu* submenu)
    : TBinder(control, action), model_(control), action_(action), submenu_(submenu) {
  if (model_.IsSeparator()) action_->setSeparator(true);
  // Radio items and items that tick themselves show a tick; the model sets it.
  if (model_.RadioItem() || model_.AutoCheck() || model_.Checked()) action_->setCheckable(true);
  if (submenu_ == nullptr) {
    connect(action_, &QAction::triggered, this, [this] {
      if (Updating()) return;
      model_.Click();
      Refresh();  // the action ticked itself; the model decides
    });
  }
}

void TMenuItemBinder::Update(TAspect aspect) {
  switch (aspect) {
    case TAspect::Visible:
      action_->setVisible(model_.Visible());
      break;
    case TAspect::Enabled:
      action_->setEnabled(model_.Enabled());
      break;
    case TAspect::Caption:
      if (model_.IsSeparator()) break;
      if (submenu_ != nullptr) {
        submenu_->setTitle(MenuCaption(model_.Caption(), model_.MnemonicKey()));
      } else {
        action_->setText(MenuCaption(model_.Caption(), model_.MnemonicKey()));
      }
      break;
    case TAspect::ShortCut:
      if (submenu_ == nullptr) action_->setShortcuts(KeySequencesOf(model_.ShortCut()));
      break;
    case TAspect::Hint:
      action_->setToolTip(ToQString(model_.Hint()));
      break;
    case TAspect::Checked:
      if (model_.Checked()) action_->setCheckable(true);
      action_->setChecked(model_.Checked());
      break;
    default:
      break;
  }
}

// ---- menu ----

TMenuBinder::TMenuBinder(TControl& control, QWidget* menu) : TBinder(control, menu), menu_(menu) {}

void TMenuBinder::Update(TAspect aspect) {
  if (aspect == TAspect::Enabled) menu_->setEnabled(Control().Enabled());
  // A pop-up menu shows when it is opened; only the menu bar follows Visible.
  if (aspect == TAspect::Visible && qobject_cast<QMenuBar*>(menu_) != nullptr) {
    menu_->setVisible(Control().Visible());
  }
}

// ---- action ----

TActionBinder::TActionBinder(TAction& control, QAction* action)
    : TBinder(control, action), model_(control), action_(action) {
  // The window matches the keys itself (so that they act whatever has the
  // focus); the action only shows them.
  action_->setShortcutContext(Qt::WidgetShortcut);
  connect(action_, &QAction::triggered, this, [this] {
    if (!Updating()) model_.Execute();
  });
}

void TActionBinder::Update(TAspect aspect) {
  if (aspect == TAspect::ShortCut) action_->setShortcuts(KeySequencesOf(model_.ShortCut()));
  if (aspect == TAspect::Enabled) action_->setEnabled(model_.Enabled());
}

// ---- application ----

TApplicationBinder::TApplicationBinder(TApplicationControl& control, QApplication* application, QWidget* mainWindow)
    : TBinder(control, application), model_(control), mainWindow_(mainWindow) {
  application->installEventFilter(this);
}

TApplicationBinder::~TApplicationBinder() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

void TApplicationBinder::Update(TAspect aspect) {
  if (aspect == TAspect::Caption && mainWindow_ != nullptr) {
    mainWindow_->setWindowIconText(ToQString(model_.Caption()));
  }
}

bool TApplicationBinder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ToolTip) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || mainWindow_ == nullptr || widget->window() != mainWindow_) return false;
  if (!model_.ShowHint()) {
    QToolTip::hideText();
    return true;
  }
  // Tool tips stay up as long as the application's hint pause says.
  if (widget->toolTip().isEmpty() || qobject_cast<QMenu*>(widget) != nullptr) return false;
  const auto* help = static_cast<QHelpEvent*>(event);
  QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), model_.HintHidePause());
  return true;
}

}  // namespace dtu
