#include "gui/DialogPanesView.h"

#include "gui/ClsPopupMenu.h"
#include "gui/GbkQString.h"

namespace dtu {

TDialogPanesView::TDialogPanesView(TDialogLog& log, QWidget* parent)
    : QSplitter(Qt::Vertical, parent),
      log_(log),
      dialogHex_(new TDialogPaneEdit(this)),
      dialog_(new TDialogPaneEdit(this)) {
  dialogHex_->setObjectName(QStringLiteral("edtDialogHex"));
  dialog_->setObjectName(QStringLiteral("edtDialog"));
  setChildrenCollapsible(false);
  setStretchFactor(0, 1);
  setStretchFactor(1, 2);
  for (TDialogPaneId id : {TDialogPaneId::Dialog, TDialogPaneId::DialogHex}) {
    const TDialogPane& pane = id == TDialogPaneId::Dialog ? log_.edtDialog() : log_.edtDialogHex();
    for (const TDialogLine& line : pane.Lines()) LineAppended(id, line);
  }
  SyncHexPane();
  log_.AddObserver(this);
}

TDialogPanesView::~TDialogPanesView() { log_.RemoveObserver(this); }

void TDialogPanesView::SetHexMirrorOn(bool on) {
  log_.SetHexMirrorOn(on);
  SyncHexPane();
}

void TDialogPanesView::SyncHexPane() { dialogHex_->setVisible(log_.HexMirrorOn()); }

void TDialogPanesView::AttachClsMenu(TClsPopupMenu& menu) {
  menu.AttachTo(dialog_, [this] { log_.Clear(TDialogPaneId::Dialog); });
  menu.AttachTo(dialogHex_, [this] { log_.Clear(TDialogPaneId::DialogHex); });
}

void TDialogPanesView::LineAppended(TDialogPaneId pane, const TDialogLine& line) {
  Pane(pane)->AppendLine(ToQString(line.text), line.colour);
}

void TDialogPanesView::PaneCleared(TDialogPaneId pane) { Pane(pane)->ClearLines(); }

}  // namespace dtu
