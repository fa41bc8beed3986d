#pragma once
// The binder of each control kind (made through MakeBinder in Binders.h).
#include <QPointer>

#include "gui/Binders.h"

class QAbstractButton;
class QAbstractScrollArea;
class QAction;
class QApplication;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;

namespace dtu {

class TButton;
class TCheckBox;
class TRadioButton;
class TComboBox;
class TEdit;
class TProgressBar;
class TPageControl;
class TImage;
class TMenuItem;
class TAction;
class TApplicationControl;

// Visible, Enabled and Hint of any widget; the base of the widget binders.
class TWidgetBinder : public TBinder {
  Q_OBJECT

 public:
  // `followVisible`: whether the model's Visible aspect shows and hides the
  // widget (not for the window, nor for pages, which their stack shows).
  TWidgetBinder(TControl& control, QWidget* widget, bool followVisible = true);

 protected:
  void Update(TAspect aspect) override;
  QWidget* Widget() const { return widget_; }

 private:
  QPointer<QWidget> widget_;
  bool followVisible_;
};

class TLabelBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TLabelBinder(TControl& control, QLabel* label);

 protected:
  void Update(TAspect aspect) override;

 private:
  QLabel* label_;
};

class TButtonBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TButtonBinder(TButton& control, QAbstractButton* button);
  void SetImages(std::function<QIcon(int)> images);

 protected:
  void Update(TAspect aspect) override;

 private:
  TButton& model_;
  QAbstractButton* button_;
  std::function<QIcon(int)> images_;
};

class TCheckBoxBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TCheckBoxBinder(TCheckBox& control, QAbstractButton* box);

 protected:
  void Update(TAspect aspect) override;

 private:
  TCheckBox& model_;
  QAbstractButton* box_;
};

class TRadioButtonBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TRadioButtonBinder(TRadioButton& control, QAbstractButton* button);

 protected:
  void Update(TAspect aspect) override;

 private:
  TRadioButton& model_;
  QAbstractButton* button_;
};

class TComboBoxBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TComboBoxBinder(TComboBox& control, QComboBox* combo);
  void SetHooks(TComboHooks hooks);

 protected:
  void Update(TAspect aspect) override;

 private:
  void WriteItems();
  void WriteItemDetails();
  void PrepareList();
  void FitList();
  void UserTyped(const QString& text);
  void TypingFinished();

  TComboBox& model_;
  QComboBox* combo_;
  TComboHooks hooks_;
  bool listPrepared_ = false;
  bool hasDetails_ = false;  // once an item had a detail, the list keeps its painter
};

// Edits and labelled edits; a labelled edit's caption goes to the label
// whose buddy is the edit.
class TEditBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TEditBinder(TEdit& control, QLineEdit* edit, QLabel* label);

 protected:
  void Update(TAspect aspect) override;

 private:
  TEdit& model_;
  QLineEdit* edit_;
  QPointer<QLabel> label_;
  int userCaret_ = -1;  // the caret while the user's change goes to the model
};

// A multi-line box: the model holds CR LF line breaks, the widget LF.
class TMemoBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TMemoBinder(TEdit& control, QPlainTextEdit* memo);

 protected:
  void Update(TAspect aspect) override;

 private:
  TEdit& model_;
  QPlainTextEdit* memo_;
};

class TGroupBoxBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TGroupBoxBinder(TControl& control, QGroupBox* group);

 protected:
  void Update(TAspect aspect) override;

 private:
  QGroupBox* group_;
};

// The page control: the page shown; the pages' own visibility is the stack's.
class TPageControlBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TPageControlBinder(TPageControl& control, QStackedWidget* stack);

 protected:
  void Update(TAspect aspect) override;

 private:
  TPageControl& model_;
  QStackedWidget* stack_;
};

class TProgressBarBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TProgressBarBinder(TProgressBar& control, QProgressBar* bar);

 protected:
  void Update(TAspect aspect) override;

 private:
  TProgressBar& model_;
  QProgressBar* bar_;
};

// A picture: the resource named by the model, nothing when it is missing.
class TImageBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TImageBinder(TImage& control, QLabel* label);

 protected:
  void Update(TAspect aspect) override;

 private:
  TImage& model_;
  QLabel* label_;
};

// The main window: its title.
class TWindowBinder : public TWidgetBinder {
  Q_OBJECT

 public:
  TWindowBinder(TControl& control, QWidget* window);

 protected:
  void Update(TAspect aspect) override;
};

// A menu item with no submenu (a QAction), or one with a submenu (a QMenu,
// whose title is the caption).
class TMenuItemBinder : public TBinder {
  Q_OBJECT

 public:
  TMenuItemBinder(TMenuItem& control, QAction* action, QMenu* submenu);

 protected:
  void Update(TAspect aspect) override;

 private:
  TMenuItem& model_;
  QPointer<QAction> action_;
  QPointer<QMenu> submenu_;
};

// A main menu or pop-up menu: enabled state; a menu bar also its visibility.
class TMenuBinder : public TBinder {
  Q_OBJECT

 public:
  TMenuBinder(TControl& control, QWidget* menu);

 protected:
  void Update(TAspect aspect) override;

 private:
  QPointer<QWidget> menu_;
};

// An action: its short cut is shown on the QAction, whose trigger executes
// it. The keys themselves are matched by the window (see TWindowKeys).
class TActionBinder : public TBinder {
  Q_OBJECT

 public:
  TActionBinder(TAction& control, QAction* action);

 protected:
  void Update(TAspect aspect) override;

 private:
  TAction& model_;
  QPointer<QAction> action_;
};

// The application: its title is the main window's icon text (what a task
// bar shows); the hint settings decide whether and how long tool tips show.
class TApplicationBinder : public TBinder {
  Q_OBJECT

 public:
  TApplicationBinder(TApplicationControl& control, QApplication* application, QWidget* mainWindow);
  ~TApplicationBinder() override;

 protected:
  void Update(TAspect aspect) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TApplicationControl& model_;
  QPointer<QWidget> mainWindow_;
};

}  // namespace dtu
