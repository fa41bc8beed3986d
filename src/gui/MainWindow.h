#pragma once
// The main window: a Qt view of the form model TFrm_Main. The layout comes
// from the Designer files (MainWindow.ui, PortToolBar.ui, NetTranPage.ui),
// every widget named like its model control; the binders mirror the model on
// the widgets and report the user's actions to the model.
#include <functional>
#include <memory>

#include <QMainWindow>

#include "gui/Binders.h"

class QAbstractScrollArea;
class QToolBar;

namespace Ui {
class MainWindow;
class PortToolBar;
class NetTranPage;
}  // namespace Ui

namespace dtu {

class TClsPopupMenu;
class TDialogLog;
class TDialogPanesView;
class TFrm_Main;
class TParamWheelScroll;

class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The form and the log must outlive the window. The window fills in the
  // form's services that are still empty (message box, opening an address,
  // closing the window), gives the clipboard actions (Ctrl+A/C/V) their work
  // on the focused box when they have none, and shows the firmware buttons in
  // the port tool bar. The clear action (Ctrl+Delete) is the console's, which
  // asks FocusedControl. The widgets take the form's state at the first
  // ReleaseViewUpdates (CreateForm), once the form has its settings.
  TMainWindow(TFrm_Main& form, TDialogLog& log, QWidget* parent = nullptr);
  ~TMainWindow() override;

  TFrm_Main& Form() const { return form_; }
  const TFormBinding& Binding() const { return *binding_; }
  TDialogPanesView* DialogPanes() const { return panes_; }
  TClsPopupMenu* ClsMenu() const { return pmCls_; }
  TParamWheelScroll* WheelScroll() const { return wheel_; }

  // While held, the widgets keep their state and the form's changes wait;
  // released, each changed property is written once. The window is made
  // with them held, and its start keeps them so while the form loads its
  // settings and language.
  void HoldViewUpdates() { binding_->HoldUpdates(); }
  void ReleaseViewUpdates() { binding_->ReleaseUpdates(); }

  // What the port box does when it drops down, closes up and takes a typed
  // device path (the port handlers).
  void SetPortBoxHooks(TComboHooks hooks);

  // The model's control whose widget has the focus (the control of the
  // nearest named widget around the focused one: a combo box for its edit, a
  // pane for its viewport), or nullptr.
  TControl* FocusedControl() const;
  // The model's control of `widget` or of its nearest parent that has one.
  TControl* ControlOf(const QWidget* widget) const;

  // Runs once when the window closes (the close sequence).
  std::function<void()> OnFormClose;

  // Sizes the window to fit the screen it is on and centres it there; call
  // before the first show.
  void PlaceCentred();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void BuildMenus();
  void BuildActions();
  void ArrangeCommandButtons();
  void InstallServices();
  void InstallTextBoxActions();

  TFrm_Main& form_;
  TDialogLog& log_;
  std::unique_ptr<Ui::MainWindow> ui_;
  std::unique_ptr<Ui::PortToolBar> portUi_;
  std::unique_ptr<Ui::NetTranPage> netUi_;
  QToolBar* portToolBar_ = nullptr;
  TDialogPanesView* panes_ = nullptr;
  TClsPopupMenu* pmCls_ = nullptr;
  TParamWheelScroll* wheel_ = nullptr;
  std::unique_ptr<TFormBinding> binding_;
  bool closed_ = false;
};

}  // namespace dtu
