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
  // Two lines at the least (not a scroll area's usual 70 px each), so that a
  // low window still shows both panes with the console under them; the
  // window gives the dialog its height when there is room.
  for (TDialogPaneEdit* pane : {dialogHex_, dialog_}) {
    pane->setMinimumHeight(pane->fontMetrics().lineSpacing() * 2 + 2 * pane->frameWidth() + 4);
  }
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
