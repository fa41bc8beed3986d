#pragma once
// The text box that has the focus in a window, and the clipboard commands on
// it that the window's short cuts run.
class QWidget;

namespace dtu {

// The focused QLineEdit (also the edit of an editable combo box),
// QPlainTextEdit or QTextEdit of `window`, or nullptr.
QWidget* FocusedTextBox(const QWidget* window);

void SelectAllIn(QWidget* box);
void CopyFrom(QWidget* box);
// A read-only box takes nothing.
void PasteInto(QWidget* box);

}  // namespace dtu
