#pragma once
// The view of the dialog log: edtDialogHex above edtDialog, following the
// model line by line. The hex pane shows only while the log's hex mirror is on.
#include <QSplitter>

#include "gui/DialogPaneEdit.h"
#include "app/DialogLog.h"

namespace dtu {

class TClsPopupMenu;

class TDialogPanesView : public QSplitter, private IDialogLogObserver {
  Q_OBJECT

 public:
  // Shows the lines the log already holds and follows it from then on. The
  // log must outlive the view.
  explicit TDialogPanesView(TDialogLog& log, QWidget* parent = nullptr);
  ~TDialogPanesView() override;

  TDialogPaneEdit* edtDialog() const { return dialog_; }
  TDialogPaneEdit* edtDialogHex() const { return dialogHex_; }
  TDialogPaneEdit* Pane(TDialogPaneId id) const { return id == TDialogPaneId::Dialog ? dialog_ : dialogHex_; }

  // Switches the log's hex mirror and shows or hides the hex pane with it.
  void SetHexMirrorOn(bool on);
  // Shows or hides the hex pane as the log's mirror flag says.
  void SyncHexPane();

  // Puts `menu` on both panes; its clear item clears the pane in the log.
  void AttachClsMenu(TClsPopupMenu& menu);

 private:
  void LineAppended(TDialogPaneId pane, const TDialogLine& line) override;
  void PaneCleared(TDialogPaneId pane) override;

  TDialogLog& log_;
  TDialogPaneEdit* dialogHex_;
  TDialogPaneEdit* dialog_;
};

}  // namespace dtu
