#include "gui/WindowShortCuts.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "gui/ShortCutKeys.h"
#include "form/MainForm.h"

namespace dtu {

TWindowShortCuts::TWindowShortCuts(TFrm_Main& form, QWidget* window) : QObject(window), window_(window) {
  for (TControl* control : form.Controls()) {
    if (auto* action = dynamic_cast<TAction*>(control)) actions_.push_back(action);
  }
  qApp->installEventFilter(this);
}

TWindowShortCuts::~TWindowShortCuts() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool TWindowShortCuts::KeepsEnter(const QWidget* focus) const {
  for (const QWidget* w = focus; w != nullptr && w != window_; w = w->parentWidget()) {
    if (w->property(OwnsEnterKey).toBool()) return true;
  }
  return false;
}

bool TWindowShortCuts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || window_ == nullptr) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys of pop-up menus, lists and dialogs stay theirs.
  if (widget == nullptr || widget->window() != window_ || QApplication::activePopupWidget() != nullptr) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  for (TAction* action : actions_) {
    if (!action->Enabled() || !KeyMatches(*key, action->ShortCut())) continue;
    if (action->ShortCut() == TShortCut::Enter && KeepsEnter(widget)) return false;
    action->Execute();
    return true;
  }
  return false;
}

}  // namespace dtu
