/*
 * Finds the text box that holds the focus in a given window and runs the clipboard slots on it by
 * name. The lookup resolves an editable combo box to its line edit and a focused viewport to its
 * text box.
 */
#include "gui/FocusedTextBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>


namespace dtu {
namespace {

bool IsTextBox(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
         qobject_cast<const QTextEdit*>(w) != nullptr;
}

bool IsReadOnly(const QWidget* box) {
  if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box)) return plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(box)) return rich->isReadOnly();
  // Any other widget counts as read-only, so PasteInto leaves it alone.
  return true;
}

}  // namespace

QWidget* FocusedTextBox(const QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || window == nullptr || focus->window() != window) return nullptr;
  // A non-editable combo box has no text to act on.
  if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->isEditable() ? combo->lineEdit() : nullptr;
  // The viewport of a scrolling text box can hold the focus too.
  if (!IsTextBox(focus) && focus->parentWidget() != nullptr && IsTextBox(focus->parentWidget())) {
    return focus->parentWidget();
  }
  return IsTextBox(focus) ? focus : nullptr;
}

void SelectAllIn(QWidget* box) {
  // All three box classes have selectAll, copy and paste slots, so a call by name reaches each of
  // them.
  if (box != nullptr) QMetaObject::invokeMethod(box, "selectAll");
}

void CopyFrom(QWidget* box) {
  if (box != nullptr) QMetaObject::invokeMethod(box, "copy");
}

void PasteInto(QWidget* box) {
  if (box != nullptr && !IsReadOnly(box)) QMetaObject::invokeMethod(box, "paste");
}

}  // namespace dtu
