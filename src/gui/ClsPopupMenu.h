#pragma once
// The pop-up menu pmCls of the text boxes: copy, paste, select all, clear.
// One menu serves several boxes; each item acts on the box it was opened on.
// Its items are the model's (same names, so the binders show their captions
// and enabled state); before it opens, the model is told about the box.
#include <functional>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "form/ClsMenu.h"

namespace dtu {

class TMenu;

class TClsPopupMenu : public QMenu {
  Q_OBJECT

 public:
  // One action per item of `model`, named like it. `prepare` runs as the
  // menu opens, with what is known of the box.
  TClsPopupMenu(const TMenu& model, std::function<void(const TClsMenuTarget&)> prepare, QWidget* parent = nullptr);

  // Makes this the box's context menu. `clear` is what the clear item does
  // for that box; empty means the box's own clear(). The box may be a
  // QPlainTextEdit, QTextEdit or QLineEdit.
  void AttachTo(QWidget* box, std::function<void()> clear = {});

  // Opens the menu for `box` at `globalPos`, as a right click there does.
  void PopupFor(QWidget* box, const QPoint& globalPos);

  // Clears `box` as the clear item does there: the function given to
  // AttachTo, or the box's own clear() (also for boxes never attached).
  void ClearBox(QWidget* box);

  // The box the menu was opened on last; null before and once it is gone.
  QWidget* PopupBox() const { return popupBox_; }

  QAction* CopyItem() const { return copy_; }
  QAction* PasteItem() const { return paste_; }
  QAction* SelectAllItem() const { return selectAll_; }
  QAction* ClearItem() const { return clear_; }

 private:
  struct TTarget {
    QPointer<QWidget> box;
    std::function<void()> clear;
  };

  void Prepare();
  QAction* Item(const char* name);
  void CallOnPopupBox(const char* slot);

  QAction* copy_;
  QAction* paste_;
  QAction* selectAll_;
  QAction* clear_;
  std::function<void(const TClsMenuTarget&)> prepare_;
  std::vector<TTarget> targets_;
  QPointer<QWidget> popupBox_;
};

}  // namespace dtu
