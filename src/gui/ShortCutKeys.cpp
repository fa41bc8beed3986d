/*
 * Maps each TShortCut to its modifiers and one or two keys. These are used either to build key
 * sequences for display or to test a key press.
 */
#include "gui/ShortCutKeys.h"

#include <QKeyEvent>

namespace dtu {
namespace {

struct TKeys {
  Qt::KeyboardModifiers Modifiers;
  Qt::Key Key;
  Qt::Key OtherKey;  // a second key with the same meaning, or Key_unknown
};

TKeys KeysOf(TShortCut shortCut) {
  switch (shortCut) {
    // Return and the keypad's Enter are different keys in Qt, so both are listed.
    case TShortCut::Enter: return {Qt::NoModifier, Qt::Key_Return, Qt::Key_Enter};
    case TShortCut::CtrlEnter: return {Qt::ControlModifier, Qt::Key_Return, Qt::Key_Enter};
    case TShortCut::CtrlDelete: return {Qt::ControlModifier, Qt::Key_Delete, Qt::Key_unknown};
    case TShortCut::CtrlA: return {Qt::ControlModifier, Qt::Key_A, Qt::Key_unknown};
    case TShortCut::CtrlC: return {Qt::ControlModifier, Qt::Key_C, Qt::Key_unknown};
    case TShortCut::CtrlV: return {Qt::ControlModifier, Qt::Key_V, Qt::Key_unknown};
    case TShortCut::CtrlQ: return {Qt::ControlModifier, Qt::Key_Q, Qt::Key_unknown};
    case TShortCut::None: break;
  }
  // None, and any value outside the cases, maps to no key.
  return {Qt::NoModifier, Qt::Key_unknown, Qt::Key_unknown};
}

}  // namespace

QList<QKeySequence> KeySequencesOf(TShortCut shortCut) {
  const TKeys keys = KeysOf(shortCut);
  QList<QKeySequence> sequences;
  if (keys.Key == Qt::Key_unknown) return sequences;
  sequences << QKeySequence(QKeyCombination(keys.Modifiers, keys.Key));
  if (keys.OtherKey != Qt::Key_unknown) {
    // The keypad key's sequence carries KeypadModifier, as Qt reports for keypad presses.
    sequences << QKeySequence(QKeyCombination(keys.Modifiers | Qt::KeypadModifier, keys.OtherKey));
  }
  return sequences;
}

bool KeyMatches(const QKeyEvent& event, TShortCut shortCut) {
  const TKeys keys = KeysOf(shortCut);
  if (keys.Key == Qt::Key_unknown) return false;
  // Keypad presses carry KeypadModifier. Removing it lets a keypad Enter match Enter while still
  // requiring the exact modifiers.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers != keys.Modifiers) return false;
  return event.key() == keys.Key || (keys.OtherKey != Qt::Key_unknown && event.key() == keys.OtherKey);
}

}  // namespace dtu
