#include "gui/ClsPopupMenu.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "gui/GbkQString.h"
#include "lang/LangTable.h"

namespace dtu {
namespace {

bool HasSelection(const QWidget* box) {
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->textCursor().hasSelection();
  if (const auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->textCursor().hasSelection();
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->hasSelectedText();
  return false;
}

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

TClsPopupMenu::TClsPopupMenu(QWidget* parent) : QMenu(parent) {
  setObjectName(QStringLiteral("pmCls"));
  copy_ = addAction(QString());
  paste_ = addAction(QString());
  selectAll_ = addAction(QString());
  addSeparator();
  clear_ = addAction(QString());
  connect(copy_, &QAction::triggered, this, [this] { CallOnPopupBox("copy"); });
  connect(paste_, &QAction::triggered, this, [this] { CallOnPopupBox("paste"); });
  connect(selectAll_, &QAction::triggered, this, [this] { CallOnPopupBox("selectAll"); });
  connect(clear_, &QAction::triggered, this, [this] { ClearBox(popupBox_); });
  connect(this, &QMenu::aboutToShow, this, &TClsPopupMenu::UpdateItems);
  ApplyLanguage();
}

void TClsPopupMenu::AttachTo(QWidget* box, std::function<void()> clear) {
  if (box == nullptr) return;
  targets_.push_back(TTarget{box, std::move(clear)});
  box->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports the position in its viewport.
  const auto* area = qobject_cast<QAbstractScrollArea*>(box);
  QWidget* origin = area != nullptr ? area->viewport() : box;
  connect(box, &QWidget::customContextMenuRequested, this,
          [this, box, origin](const QPoint& pos) { PopupFor(box, origin->mapToGlobal(pos)); });
}

void TClsPopupMenu::PopupFor(QWidget* box, const QPoint& globalPos) {
  popupBox_ = box;
  popup(globalPos);
}

void TClsPopupMenu::ApplyLanguage() {
  copy_->setText(ToQString(LangText("lang_pmCls0")));
  paste_->setText(ToQString(LangText("lang_pmCls1")));
  selectAll_->setText(ToQString(LangText("lang_pmCls2")));
  clear_->setText(ToQString(LangText("lang_pmCls4")));
}

void TClsPopupMenu::UpdateItems() {
  const QWidget* box = popupBox_;
  copy_->setEnabled(box != nullptr && HasSelection(box));
  paste_->setEnabled(box != nullptr && !IsReadOnly(box) && ClipboardHasText());
  selectAll_->setEnabled(box != nullptr);
  clear_->setEnabled(box != nullptr);
}

void TClsPopupMenu::CallOnPopupBox(const char* slot) {
  if (popupBox_ != nullptr) QMetaObject::invokeMethod(popupBox_, slot);
}

void TClsPopupMenu::ClearBox(QWidget* box) {
  if (box == nullptr) return;
  for (const TTarget& target : targets_) {
    if (target.box == box && target.clear) {
      target.clear();
      return;
    }
  }
  QMetaObject::invokeMethod(box, "clear");
}

}  // namespace dtu
