#pragma once
// The keys of the model's short cuts.
#include <QList>
#include <QKeySequence>

#include "form/Menus.h"

class QKeyEvent;

namespace dtu {

// The key sequences of a short cut: Enter stands for both the main Return
// key and the keypad's Enter. None gives an empty list.
QList<QKeySequence> KeySequencesOf(TShortCut shortCut);

// Whether a key press is that short cut (exactly its modifiers; the keypad
// flag does not count).
bool KeyMatches(const QKeyEvent& event, TShortCut shortCut);

}  // namespace dtu
