/*
 * Builds the text boxes' shared pop-up menu from a menu model: one action per model item, named
 * like it, with the copy, paste, select-all and clear actions found by name and wired to act on
 * the box the menu was last opened on. AttachTo records each box with its own clear function and
 * routes the box's context-menu request to PopupFor, which stores the box before popping up. On
 * aboutToShow, Prepare reports that box's selection, read-only state and the clipboard to the
 * prepare callback, so the model can set the items' enabled state.
 */
#include "gui/ClsPopupMenu.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "form/Menus.h"

namespace dtu {
namespace {

// Only the three edit types are recognised; any other widget counts as having no selection.
bool HasSelection(const QWidget* box) {
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->textCursor().hasSelection();
  if (const auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->textCursor().hasSelection();
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->hasSelectedText();
  return false;
}

// An unrecognised widget counts as read-only, so the model treats it as not editable.
bool IsReadOnly(const QWidget* box) {
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->isReadOnly();
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->isReadOnly();
  return true;
}

bool ClipboardHasText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data != nullptr && data->hasText();
}

}  // namespace

TClsPopupMenu::TClsPopupMenu(const TMenu& model, std::function<void(const TClsMenuTarget&)> prepare, QWidget* parent)
    : QMenu(parent), prepare_(std::move(prepare)) {
  setObjectName(QString::fromStdString(model.Name()));
  for (const TMenuItem* item : model.Items()) {
    // Separators get the item's name too, so each model item has one action of the same name.
    QAction* action = item->IsSeparator() ? addSeparator() : addAction(QString());
    action->setObjectName(QString::fromStdString(item->Name()));
  }
  // Looked up only after every model item is added, so a missing name falls back to a new
  // caption-less action at the end of the menu.
  copy_ = Item("mniCopy");
  paste_ = Item("mniPaste");
  selectAll_ = Item("mniSelectAll");
  clear_ = Item("mniClear");
  connect(copy_, &QAction::triggered, this, [this] { CallOnPopupBox("copy"); });
  connect(paste_, &QAction::triggered, this, [this] { CallOnPopupBox("paste"); });
  connect(selectAll_, &QAction::triggered, this, [this] { CallOnPopupBox("selectAll"); });
  // Clear goes through ClearBox so that a box's own clear function, given to AttachTo, takes
  // precedence over the widget's clear().
  connect(clear_, &QAction::triggered, this, [this] { ClearBox(popupBox_); });
  connect(this, &QMenu::aboutToShow, this, &TClsPopupMenu::Prepare);
}

QAction* TClsPopupMenu::Item(const char* name) {
  auto* action = findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
  // A model without the item still gets a working one, without a caption.
  return action != nullptr ? action : addAction(QString());
}

void TClsPopupMenu::AttachTo(QWidget* box, std::function<void()> clear) {
  if (box == nullptr) return;
  targets_.push_back(TTarget{box, std::move(clear)});
  // Without the custom policy, the box would show its built-in menu and never emit
  // customContextMenuRequested.
  box->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports the position in its viewport.
  const auto* area = qobject_cast<QAbstractScrollArea*>(box);
  QWidget* origin = area != nullptr ? area->viewport() : box;
  connect(box, &QWidget::customContextMenuRequested, this,
          [this, box, origin](const QPoint& pos) { PopupFor(box, origin->mapToGlobal(pos)); });
}

void TClsPopupMenu::PopupFor(QWidget* box, const QPoint& globalPos) {
  // Stored before popup() because Prepare runs on aboutToShow and reads this box.
  popupBox_ = box;
  popup(globalPos);
}

void TClsPopupMenu::Prepare() {
  const QWidget* box = popupBox_;
  TClsMenuTarget target;
  target.HasBox = box != nullptr;
  if (box != nullptr) {
    target.HasSelection = HasSelection(box);
    target.ReadOnly = IsReadOnly(box);
    target.ClipboardHasText = ClipboardHasText();
  }
  if (prepare_) prepare_(target);
}

void TClsPopupMenu::CallOnPopupBox(const char* slot) {
  // The slot is called by name on the box; a box that is gone leaves popupBox_ null and nothing
  // happens.
  if (popupBox_ != nullptr) QMetaObject::invokeMethod(popupBox_, slot);
}

void TClsPopupMenu::ClearBox(QWidget* box) {
  if (box == nullptr) return;
  // The first entry for this box with a non-empty function is used; a destroyed box's entry no
  // longer matches.
  for (const TTarget& target : targets_) {
    if (target.box == box && target.clear) {
      target.clear();
      return;
    }
  }
  QMetaObject::invokeMethod(box, "clear");
}

}  // namespace dtu
