#pragma once
// The window-wide short cuts of the model's actions: a key press anywhere in
// the window that is an action's short cut runs that action, whatever control
// has the focus and before that control sees the key. An editable combo box
// marked with the property "ownsEnterKey" keeps plain Enter for itself (the
// port box takes a typed device path with it).
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace dtu {

class TAction;
class TFrm_Main;

class TWindowShortCuts : public QObject {
  Q_OBJECT

 public:
  // Watches the application's key presses for `window` while it lives.
  TWindowShortCuts(TFrm_Main& form, QWidget* window);
  ~TWindowShortCuts() override;

  static constexpr const char* OwnsEnterKey = "ownsEnterKey";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool KeepsEnter(const QWidget* focus) const;

  std::vector<TAction*> actions_;
  QPointer<QWidget> window_;
};

}  // namespace dtu
