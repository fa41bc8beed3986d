/*
 * Builds Qt menus from the model's menu tree. AddItems walks one container and recurses into each
 * item that has child items. It turns separators, submenus and plain items into Qt objects named
 * by the model's Name(), and leaves their texts empty for the menu binders to fill. FillMenuBar
 * fills an existing bar, while MakePopupMenu makes a new QMenu owned by `parent`.
 */
#include "gui/MenuFromModel.h"

#include <map>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "form/Menus.h"

namespace dtu {
namespace {

// Adds the items of `container` to `target` (a QMenu or QMenuBar).
template <typename Target>
void AddItems(Target& target, const TMenuContainer& container) {
  // There is one group per GroupIndex within this container only. A submenu's recursive call keeps
  // its own map, so equal indexes in different menus never share a group.
  std::map<int, QActionGroup*> radioGroups;
  for (const TMenuItem* item : container.Items()) {
    const QString name = QString::fromStdString(item->Name());
    if (item->IsSeparator()) {
      target.addSeparator()->setObjectName(name);
      continue;
    }
    if (!item->Items().empty()) {
      QMenu* submenu = target.addMenu(QString());
      submenu->setObjectName(name);
      AddItems(*submenu, *item);
      continue;
    }
    QAction* action = target.addAction(QString());
    action->setObjectName(name);
    if (item->RadioItem()) {
      QActionGroup*& group = radioGroups[item->GroupIndex()];
      if (group == nullptr) {
        // The group is parented to the menu or bar, so it is deleted with it.
        group = new QActionGroup(&target);
        // The model keeps the group exclusive; the group only gives the look.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      }
      action->setCheckable(true);
      group->addAction(action);
    }
  }
}

}  // namespace

void FillMenuBar(QMenuBar& bar, const TMenu& menu) {
  bar.setObjectName(QString::fromStdString(menu.Name()));
  AddItems(bar, menu);
}

QMenu* MakePopupMenu(const TMenu& menu, QWidget* parent) {
  auto* popup = new QMenu(parent);
  popup->setObjectName(QString::fromStdString(menu.Name()));
  AddItems(*popup, menu);
  return popup;
}

}  // namespace dtu
