#pragma once
// The window-wide short cuts of the model's actions: a key press anywhere in
// the window that is a short cut goes to the model, which names the action to
// run (whatever control has the focus, before that control sees the key) or
// leaves the key to the focused control.
#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace dtu {

class TControl;
class TFrm_Main;

class TWindowShortCuts : public QObject {
  Q_OBJECT

 public:
  // Watches the application's key presses for `window` while it lives.
  // `controlOf` names the model's control of a widget (or of the nearest
  // parent that has one), or nullptr.
  TWindowShortCuts(TFrm_Main& form, QWidget* window, std::function<TControl*(const QWidget*)> controlOf);
  ~TWindowShortCuts() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TFrm_Main& form_;
  QPointer<QWidget> window_;
  std::function<TControl*(const QWidget*)> controlOf_;
};

}  // namespace dtu
