#pragma once
// Qt menus made from the model's menus: every item becomes a QAction (an item
// with a submenu a QMenu) named like the model's item, so the binders find it.
// Radio items of one group share an action group, for the radio look.
class QMenu;
class QMenuBar;
class QWidget;

namespace dtu {

class TMenu;

// The main menu; `bar` takes the items.
void FillMenuBar(QMenuBar& bar, const TMenu& menu);

// A pop-up menu named like the model's menu.
QMenu* MakePopupMenu(const TMenu& menu, QWidget* parent);

}  // namespace dtu
