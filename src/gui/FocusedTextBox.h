#pragma once
// The text box that has the focus in a window, and the clipboard and clear
// commands on it that the window's short cuts run.
class QWidget;

namespace dtu {

class TClsPopupMenu;

// The focused QLineEdit (also the edit of an editable combo box),
// QPlainTextEdit or QTextEdit of `window`, or nullptr.
QWidget* FocusedTextBox(const QWidget* window);

void SelectAllIn(QWidget* box);
void CopyFrom(QWidget* box);
void PasteInto(QWidget* box);
// Clears the box as the user would: an edit of a combo box through an edit
// of its own (so its list hears of it), any other box as pmCls clears it.
// A read-only box keeps its text.
void ClearTextBox(QWidget* box, TClsPopupMenu& pmCls);

}  // namespace dtu
