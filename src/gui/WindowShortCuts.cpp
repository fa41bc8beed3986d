/*
 * Catches key presses at the application level, so that the model's window short cuts act before
 * the target widget sees the key. A press in the watched window is matched against six short cuts.
 * A match asks the model for an action, passing the target widget's control, and that action then
 * runs and consumes the press.
 */
#include "gui/WindowShortCuts.h"

#include <QApplication>
#include <QKeyEvent>

#include "gui/ShortCutKeys.h"
#include "form/MainForm.h"
#include "form/ShortCutRouting.h"

namespace dtu {
namespace {

TShortCut ShortCutOf(const QKeyEvent& key) {
  for (TShortCut shortCut : {TShortCut::Enter, TShortCut::CtrlEnter, TShortCut::CtrlDelete, TShortCut::CtrlA,
                             TShortCut::CtrlC, TShortCut::CtrlV}) {
    if (KeyMatches(key, shortCut)) return shortCut;
  }
  return TShortCut::None;
}

}  // namespace

TWindowShortCuts::TWindowShortCuts(TFrm_Main& form, QWidget* window, std::function<TControl*(const QWidget*)> controlOf)
    : QObject(window), form_(form), window_(window), controlOf_(std::move(controlOf)) {
  // The filter is application-wide, so the destructor must remove it; it checks qApp because the
  // application may already be gone.
  qApp->installEventFilter(this);
}

TWindowShortCuts::~TWindowShortCuts() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool TWindowShortCuts::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || window_ == nullptr) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys of pop-up menus, lists and dialogs stay theirs.
  if (widget == nullptr || widget->window() != window_ || QApplication::activePopupWidget() != nullptr) return false;
  const TShortCut key = ShortCutOf(*static_cast<QKeyEvent*>(event));
  if (key == TShortCut::None) return false;
  TAction* action = ShortCutAction(form_, key, controlOf_ ? controlOf_(widget) : nullptr);
  if (action == nullptr) return false;
  action->Execute();
  return true;
}

}  // namespace dtu
