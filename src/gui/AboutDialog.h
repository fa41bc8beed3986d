#pragma once
// The About window: a fixed-size modal dialog that shows the Tfrm_About model.
// Its picture switches the hex mirror of the main window's dialog panes.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <string_view>

#include "form/AboutForm.h"

namespace dtu {

class TDialogPanesView;

class TAboutDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 473;
  static constexpr int kClientHeight = 215;

  // `panes`: the view whose hex mirror the picture switches; null leaves the
  // mirror alone.
  explicit TAboutDialog(TDialogPanesView* panes, QWidget* parent = nullptr);

  Tfrm_About& Model() { return model_; }

  // Shows the window application-modal in the middle of the screen, or brings
  // it to the front when it is already showing.
  void ShowOrRaise();

  // The resource path of a picture named in the model, e.g. ":/pictures/about.png".
  static QString PicturePath(std::string_view pictureName);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildWidgets();
  void CentreOnScreen();

  Tfrm_About model_;
  QPointer<TDialogPanesView> panes_;
};

// The help menu's About command. Shows the About window that belongs to
// `parent` (a TAboutDialog child that the window made at start, or one made
// here on first use), or brings it to the front when it is already showing.
// `panes` null: the dialog panes view found among parent's children. A null
// parent gets a window of its own that goes when closed. Returns the window.
TAboutDialog* ShowAbout(QWidget* parent, TDialogPanesView* panes = nullptr);

}  // namespace dtu
