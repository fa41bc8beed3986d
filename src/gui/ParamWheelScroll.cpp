/*
 * Watches wheel events for one window application-wide and hands each to Wheel. Wheel asks
 * ApplicationEvents1Message which area scrolls and which way, then finds that area by object name
 * among the two it was given. It steps that area's vertical scroll bar once per whole notch. Turns
 * smaller than a notch carry over between calls in pendingDelta_.
 */
#include "gui/ParamWheelScroll.h"

#include <string>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include "form/MainForm.h"
#include "form/WheelScroll.h"

namespace dtu {
namespace {

constexpr int kNotch = 120;  // wheel units of one notch

// Whether the pointer is over the area's place, shown or not.
bool PointerOver(const QAbstractScrollArea* area, const QPoint& globalPos) {
  if (area == nullptr) return false;
  return QRect(area->mapToGlobal(QPoint(0, 0)), area->size()).contains(globalPos);
}

bool Shown(const QAbstractScrollArea* area) { return area != nullptr && area->isVisible(); }

}  // namespace

TParamWheelScroll::TParamWheelScroll(TFrm_Main& form, QWidget* window, QAbstractScrollArea* paraArea,
                                     QAbstractScrollArea* baseArea)
    : QObject(window), form_(form), window_(window), para_(paraArea), base_(baseArea) {
  qApp->installEventFilter(this);
}

TParamWheelScroll::~TParamWheelScroll() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

QAbstractScrollArea* TParamWheelScroll::AreaNamed(const std::string& name) const {
  for (QAbstractScrollArea* area : {para_.data(), base_.data()}) {
    if (area != nullptr && area->objectName() == QString::fromStdString(name)) return area;
  }
  return nullptr;
}

bool TParamWheelScroll::Wheel(const QPoint& globalPos, int angleDelta) {
  if (angleDelta == 0) return false;
  const auto step = ApplicationEvents1Message(form_, PointerOver(para_, globalPos), Shown(para_),
                                              Shown(base_) && PointerOver(base_, globalPos), angleDelta);
  if (!step) return false;
  QAbstractScrollArea* area = AreaNamed(step->Area->Name());
  // An area the model names but this object does not hold still takes the turn, so the turn is not
  // delivered on.
  if (area == nullptr) return true;
  // A notch is one line; a fine wheel adds up its small turns to notches.
  pendingDelta_ += angleDelta;
  const int notches = std::abs(pendingDelta_) / kNotch;
  // The remainder keeps the sign of the sum. A sum of -150 gives one notch and leaves -30. Three
  // turns of 40 give 40, 80 and then 120, which is one notch and leaves 0.
  pendingDelta_ %= kNotch;
  // The direction comes from the model's Lines, not from the sign of angleDelta.
  const auto action = step->Lines > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
  for (int i = 0; i < notches; ++i) area->verticalScrollBar()->triggerAction(action);
  return true;
}

bool TParamWheelScroll::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || window_ == nullptr) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // While a pop-up such as an open menu or list is active, the turn is left to it.
  if (widget == nullptr || widget->window() != window_ || QApplication::activePopupWidget() != nullptr) return false;
  const auto* wheel = static_cast<QWheelEvent*>(event);
  return Wheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y());
}

}  // namespace dtu
