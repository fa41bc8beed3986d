#pragma once
// Mouse-wheel scrolling of the two parameter areas: every wheel turn in the
// window is looked at before it is delivered; over one of the areas it
// scrolls that area by one line per notch, whatever has the focus, and
// goes no further (a list under the pointer does not change its choice).
// Which area wins and which way it goes is the model's (WheelScroll.h).
#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QWheelEvent;
class QWidget;

namespace dtu {

class TFrm_Main;

class TParamWheelScroll : public QObject {
  Q_OBJECT

 public:
  TParamWheelScroll(TFrm_Main& form, QWidget* window, QAbstractScrollArea* paraArea, QAbstractScrollArea* baseArea);
  ~TParamWheelScroll() override;

  // One wheel turn with the pointer at `globalPos`; true when an area took it.
  bool Wheel(const QPoint& globalPos, int angleDelta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractScrollArea* AreaNamed(const std::string& name) const;

  TFrm_Main& form_;
  QPointer<QWidget> window_;
  QPointer<QAbstractScrollArea> para_;
  QPointer<QAbstractScrollArea> base_;
  int pendingDelta_ = 0;  // of a fine-grained wheel, less than one notch so far
};

}  // namespace dtu
