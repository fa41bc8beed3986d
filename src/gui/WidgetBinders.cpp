// The binders of the controls shown by widgets.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>

#include <algorithm>

#include "gui/BinderKinds.h"
#include "gui/DropDownComboBox.h"
#include "gui/FitPictureLabel.h"
#include "gui/ItemDetailDelegate.h"
#include "gui/GbkQString.h"
#include "form/Controls.h"

namespace dtu {
namespace {

// The model's CR LF (and lone CR) as the LF a multi-line widget holds, and back.
QString ToWidgetLines(const std::string& text) {
  QString lines = ToQString(text);
  lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return lines;
}

std::string ToModelLines(QString lines) {
  lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return FromQString(lines);
}

// A control with no caption of its own takes the one the layout gives its
// widget (as a form's design-time caption), so model and widget agree.
void AdoptDesignCaption(TControl& control, const QString& widgetText) {
  if (control.Caption().empty() && !widgetText.isEmpty()) {
    QString text = widgetText;
    text.replace(QLatin1String("&&"), QLatin1String("&"));
    control.SetCaption(FromQString(text));
  }
}

// The widgets of a window that name a label (the "labelledBy" property the
// forms give them), by the label's name. Read once per window: the forms set
// the property and nothing changes it, while a caption changes with every
// language, so a walk over the window's widgets per caption would make the
// start quadratic in the number of widgets.
class TLabelledWidgets : public QObject {
 public:
  explicit TLabelledWidgets(QWidget* window) : QObject(window) {
    setObjectName(QLatin1String(kName));
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      const QVariant label = widget->property("labelledBy");
      if (label.isValid()) byLabel_[label.toString()].append(widget);
    }
  }

  static const TLabelledWidgets& Of(QWidget* window) {
    for (QObject* child : window->children()) {
      if (child->objectName() == QLatin1String(kName)) {
        if (const auto* index = dynamic_cast<const TLabelledWidgets*>(child)) return *index;
      }
    }
    return *new TLabelledWidgets(window);
  }

  QList<QPointer<QWidget>> Named(const QString& label) const { return byLabel_.value(label); }

 private:
  static constexpr const char* kName = "dtuLabelledWidgets";
  QHash<QString, QList<QPointer<QWidget>>> byLabel_;
};

// Widgets that name `source` as their label take its caption as their
// accessible name, so a screen reader names an edit or an arrow button after
// the text beside it, in the current language. Widgets with a buddy label get
// that from Qt itself.
void NameLabelledWidgets(QWidget* source, const std::string& caption) {
  const QString name = source->objectName();
  if (name.isEmpty()) return;
  for (const QPointer<QWidget>& widget : TLabelledWidgets::Of(source->window()).Named(name)) {
    if (widget != nullptr) widget->setAccessibleName(ToQString(caption));
  }
}

}  // namespace

// ---- any widget ----

TWidgetBinder::TWidgetBinder(TControl& control, QWidget* widget, bool followVisible)
    : TBinder(control, widget), widget_(widget), followVisible_(followVisible) {}

void TWidgetBinder::Update(TAspect aspect) {
  if (widget_ == nullptr) return;
  switch (aspect) {
    case TAspect::Visible:
      if (followVisible_) widget_->setVisible(Control().Visible());
      break;
    case TAspect::Enabled:
      widget_->setEnabled(Control().Enabled());
      break;
    case TAspect::Hint:
      widget_->setToolTip(ToQString(Control().Hint()));
      break;
    default:
      break;
  }
}

// ---- label ----

TLabelBinder::TLabelBinder(TControl& control, QLabel* label) : TWidgetBinder(control, label), label_(label) {
  AdoptDesignCaption(control, label->text());
}

void TLabelBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect != TAspect::Caption) return;
  // A label with a buddy reads '&' as a mnemonic; one without shows it.
  label_->setText(label_->buddy() != nullptr ? LiteralCaption(Control().Caption()) : ToQString(Control().Caption()));
  // A label that can hold links is a Tab stop, but not while it shows nothing.
  const bool keyboardLinks = (label_->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) != 0;
  label_->setFocusPolicy(keyboardLinks && !label_->text().isEmpty() ? Qt::StrongFocus : Qt::NoFocus);
  NameLabelledWidgets(label_, Control().Caption());
}

// ---- button ----

TButtonBinder::TButtonBinder(TButton& control, QAbstractButton* button)
    : TWidgetBinder(control, button), model_(control), button_(button) {
  AdoptDesignCaption(control, button->text());
  connect(button_, &QAbstractButton::clicked, this, [this] {
    if (!Updating()) model_.Click();
  });
}

void TButtonBinder::SetImages(std::function<QIcon(int)> images) {
  images_ = std::move(images);
  Refresh();
}

void TButtonBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect == TAspect::Caption) {
    button_->setText(LiteralCaption(model_.Caption()));
    NameLabelledWidgets(button_, model_.Caption());
  }
  if (aspect == TAspect::ImageIndex && images_) button_->setIcon(images_(model_.ImageIndex()));
}

// ---- check box ----

TCheckBoxBinder::TCheckBoxBinder(TCheckBox& control, QAbstractButton* box)
    : TWidgetBinder(control, box), model_(control), box_(box) {
  AdoptDesignCaption(control, box->text());
  box_->setCheckable(true);
  // The tick, however it changed (a click, a key, an assistive tool's
  // toggle action), not the click alone.
  connect(box_, &QAbstractButton::toggled, this, [this](bool checked) {
    if (Updating()) return;
    model_.SetChecked(checked);  // runs the box's reaction
    // The reaction may have put the tick back; show what the model holds.
    Refresh();
  });
}

void TCheckBoxBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect == TAspect::Caption) box_->setText(LiteralCaption(model_.Caption()));
  if (aspect == TAspect::Checked) box_->setChecked(model_.Checked());
}

// ---- radio button ----

TRadioButtonBinder::TRadioButtonBinder(TRadioButton& control, QAbstractButton* button)
    : TWidgetBinder(control, button), model_(control), button_(button) {
  AdoptDesignCaption(control, button->text());
  // The model keeps the group exclusive, and may also leave none selected.
  button_->setCheckable(true);
  button_->setAutoExclusive(false);
  connect(button_, &QAbstractButton::toggled, this, [this](bool checked) {
    if (Updating()) return;
    if (checked) model_.SetChecked(true);
    Refresh();  // a click on the selected button must not clear it
  });
}

void TRadioButtonBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect == TAspect::Caption) button_->setText(LiteralCaption(model_.Caption()));
  if (aspect == TAspect::Checked) button_->setChecked(model_.Checked());
}

// ---- combo box ----

TComboBoxBinder::TComboBoxBinder(TComboBox& control, QComboBox* combo)
    : TWidgetBinder(control, combo), model_(control), combo_(combo) {
  if (model_.Editable()) {
    combo_->setEditable(true);
    // Typing writes the selected item: no inline completion to another
    // item's text, which the box would show but the model not hold.
    combo_->setCompleter(nullptr);
    // Typing edits the selected item; Enter does not add one.
    combo_->setInsertPolicy(QComboBox::NoInsert);
  }
  // The selection, however it changed (the list, a key, an assistive tool).
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (Updating() || index == model_.ItemIndex()) return;
    if (index >= 0 && index < model_.ItemCount()) model_.UserSelect(index);
    Refresh();
  });
  if (QLineEdit* line = combo_->lineEdit()) {
    connect(line, &QLineEdit::textChanged, this, [this](const QString& text) {
      // The text of a newly selected item is the selection's, handled above.
      if (combo_->currentIndex() != model_.ItemIndex()) return;
      UserTyped(text);
    });
    connect(line, &QLineEdit::editingFinished, this, &TComboBoxBinder::TypingFinished);
  }
  auto* dropDown = qobject_cast<TDropDownComboBox*>(combo_);
  if (dropDown == nullptr || dropDown->ListPrepared()) {
    PrepareList();
  }
  if (dropDown != nullptr) {
    connect(dropDown, &TDropDownComboBox::ListNeeded, this, &TComboBoxBinder::PrepareList);
    connect(dropDown, &TDropDownComboBox::DroppingDown, this, [this] {
      if (Updating()) return;
      TypingFinished();  // a typed path counts before the list is refilled
      if (hooks_.DropDown) hooks_.DropDown();
    });
    connect(dropDown, &TDropDownComboBox::ClosedUp, this, [this] {
      if (Updating()) return;
      if (hooks_.CloseUp) hooks_.CloseUp();
      Refresh();
    });
  }
}

void TComboBoxBinder::SetHooks(TComboHooks hooks) { hooks_ = std::move(hooks); }

void TComboBoxBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  switch (aspect) {
    case TAspect::Items:
      WriteItems();
      break;
    case TAspect::ItemIndex:
      if (combo_->currentIndex() != model_.ItemIndex()) combo_->setCurrentIndex(model_.ItemIndex());
      if (model_.ItemIndex() < 0 && combo_->isEditable()) combo_->setEditText(QString());
      break;
    case TAspect::ReadOnly:
      if (QLineEdit* line = combo_->lineEdit(); line && model_.Editable()) line->setReadOnly(model_.ReadOnly());
      break;
    default:
      break;
  }
}

// Rewrites only the item texts that differ, so that typing into the shown
// item keeps the caret where it is.
void TComboBoxBinder::WriteItems() {
  const auto& items = model_.Items();
  QLineEdit* line = combo_->lineEdit();
  const int cursor = line != nullptr ? line->cursorPosition() : 0;
  if (combo_->count() != model_.ItemCount()) {
    combo_->clear();
    for (const std::string& item : items) combo_->addItem(ToQString(item));
  } else {
    for (int i = 0; i < model_.ItemCount(); ++i) {
      const QString text = ToQString(items[static_cast<std::size_t>(i)]);
      if (combo_->itemText(i) != text) combo_->setItemText(i, text);
    }
  }
  WriteItemDetails();
  if (combo_->currentIndex() != model_.ItemIndex()) combo_->setCurrentIndex(model_.ItemIndex());
  if (line != nullptr) {
    const QString shown = model_.ItemIndex() >= 0 ? ToQString(model_.Text()) : QString();
    if (line->text() != shown) line->setText(shown);
    line->setCursorPosition(std::min(cursor, static_cast<int>(line->text().size())));
  }
  if (listPrepared_) FitList();
}

// The list is made when first needed; a plain combo box's at once.
void TComboBoxBinder::PrepareList() {
  if (listPrepared_) return;
  listPrepared_ = true;
  QAbstractItemView* view = combo_->view();
  // An assistive tool chooses by selecting an item of the closed list; while
  // the list is open its selection only follows the pointer, and the box
  // takes the item the user then picks.
  connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (Updating() || combo_->view()->isVisible()) return;
    const QModelIndexList chosen = combo_->view()->selectionModel()->selectedIndexes();
    if (chosen.size() == 1 && chosen.front().row() != combo_->currentIndex()) {
      combo_->setCurrentIndex(chosen.front().row());
    }
  });
  FitList();
}

// The list gets its detail painter with the first detail, so lists without
// any keep the style's own; the open list is as wide as its longest item,
// however narrow the box.
void TComboBoxBinder::FitList() {
  QAbstractItemView* view = combo_->view();
  if (hasDetails_ && qobject_cast<TItemDetailDelegate*>(view->itemDelegate()) == nullptr)
    view->setItemDelegate(new TItemDetailDelegate(view));
  view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                        view->verticalScrollBar()->sizeHint().width());
}

// Details show beside their items in the open list and as their tool tips.
void TComboBoxBinder::WriteItemDetails() {
  for (int i = 0; i < model_.ItemCount(); ++i) {
    const QString detail = ToQString(model_.ItemDetail(i));
    hasDetails_ = hasDetails_ || !detail.isEmpty();
    if (combo_->itemData(i, kItemDetailRole).toString() != detail) {
      combo_->setItemData(i, detail, kItemDetailRole);
      combo_->setItemData(i, detail.isEmpty() ? QVariant() : QVariant(detail), Qt::ToolTipRole);
    }
  }
}

void TComboBoxBinder::UserTyped(const QString& text) {
  if (Updating() || !model_.Editable()) return;
  model_.UserEnterText(FromQString(text));
  // A refused text (read-only, nothing selected) goes back to the item's.
  if (combo_->lineEdit()->text() != ToQString(model_.Text())) Refresh();
}

void TComboBoxBinder::TypingFinished() {
  if (Updating() || model_.Editable() || !hooks_.TextEntered) return;
  const QString text = combo_->lineEdit()->text();
  if (text == ToQString(model_.Text())) return;
  hooks_.TextEntered(FromQString(text));
  Refresh();
}

// ---- edit and labelled edit ----

TEditBinder::TEditBinder(TEdit& control, QLineEdit* edit, QLabel* label)
    : TWidgetBinder(control, edit), model_(control), edit_(edit), label_(label) {
  if (label_ != nullptr) AdoptDesignCaption(control, label_->text());
  // Every change of the text that the binder did not write is the user's:
  // typing, pasting, deleting, undoing, an assistive tool setting it.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (Updating()) return;
    // The model may cut the text to its length limit (and writes the cut
    // text back at once) or refuse it (read-only): the edit shows what it
    // holds, with the caret where the user left it.
    userCaret_ = edit_->cursorPosition();
    model_.UserEnterText(FromQString(text));
    if (edit_->text() != ToQString(model_.Text())) Refresh();
    userCaret_ = -1;
  });
}

void TEditBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  switch (aspect) {
    case TAspect::Visible:
    case TAspect::Enabled:
      if (label_ != nullptr) {
        label_->setVisible(model_.Visible());
        label_->setEnabled(model_.Enabled());
      }
      break;
    case TAspect::Caption:
      if (label_ != nullptr) label_->setText(LiteralCaption(model_.Caption()));
      break;
    case TAspect::Text:
      if (edit_->text() == ToQString(model_.Text())) break;
      edit_->setText(ToQString(model_.Text()));
      if (userCaret_ >= 0) edit_->setCursorPosition(std::min(userCaret_, static_cast<int>(edit_->text().size())));
      break;
    case TAspect::ReadOnly:
      edit_->setReadOnly(model_.ReadOnly());
      break;
    case TAspect::Concealed:
      edit_->setEchoMode(model_.Concealed() ? QLineEdit::Password : QLineEdit::Normal);
      break;
    // MaxLength: the model cuts what the user types (a program step's text
    // may be longer), and the edit shows the cut text; a widget limit would
    // cut the program's text too.
    default:
      break;
  }
}

// ---- multi-line box ----

TMemoBinder::TMemoBinder(TEdit& control, QPlainTextEdit* memo)
    : TWidgetBinder(control, memo), model_(control), memo_(memo) {
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
    if (Updating()) return;
    model_.UserEnterText(ToModelLines(memo_->toPlainText()));
    if (memo_->toPlainText() != ToWidgetLines(model_.Text())) Refresh();
  });
}

void TMemoBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect == TAspect::ReadOnly) memo_->setReadOnly(model_.ReadOnly());
  if (aspect != TAspect::Text) return;
  const QString text = ToWidgetLines(model_.Text());
  if (memo_->toPlainText() == text) return;
  // A program step's text: the caret goes to its end, which stays in view.
  memo_->setPlainText(text);
  memo_->moveCursor(QTextCursor::End);
  memo_->ensureCursorVisible();
}

// ---- group box ----

TGroupBoxBinder::TGroupBoxBinder(TControl& control, QGroupBox* group) : TWidgetBinder(control, group), group_(group) {
  AdoptDesignCaption(control, group->title());
}

void TGroupBoxBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect == TAspect::Caption) group_->setTitle(LiteralCaption(Control().Caption()));
}

// ---- page control ----

TPageControlBinder::TPageControlBinder(TPageControl& control, QStackedWidget* stack)
    : TWidgetBinder(control, stack), model_(control), stack_(stack) {}

void TPageControlBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect != TAspect::PageIndex) return;
  const int index = model_.PageIndex();
  if (index >= 0 && index < stack_->count()) stack_->setCurrentIndex(index);
}

// ---- progress bar ----

TProgressBarBinder::TProgressBarBinder(TProgressBar& control, QProgressBar* bar)
    : TWidgetBinder(control, bar), model_(control), bar_(bar) {}

void TProgressBarBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect != TAspect::Progress) return;
  bar_->setRange(0, std::max(model_.TotalParts(), 1));
  bar_->setValue(std::clamp(model_.PartsComplete(), 0, bar_->maximum()));
}

// ---- picture ----

TImageBinder::TImageBinder(TImage& control, QLabel* label) : TWidgetBinder(control, label), model_(control), label_(label) {}

void TImageBinder::Update(TAspect aspect) {
  TWidgetBinder::Update(aspect);
  if (aspect != TAspect::Picture) return;
  // A picture that is not there shows nothing rather than the previous one.
  if (auto* fitting = qobject_cast<TFitPictureLabel*>(label_)) {
    fitting->SetPicturePath(model_.PictureName().empty() ? QString() : PictureResource(model_.PictureName()));
    return;
  }
  const QPixmap picture =
      model_.PictureName().empty() ? QPixmap() : QPixmap(PictureResource(model_.PictureName()));
  if (picture.isNull()) {
    label_->clear();
  } else {
    label_->setPixmap(picture);
  }
}

// ---- the window ----

TWindowBinder::TWindowBinder(TControl& control, QWidget* window)
    : TWidgetBinder(control, window, /*followVisible=*/false) {}

void TWindowBinder::Update(TAspect aspect) {
  if (aspect == TAspect::Enabled) TWidgetBinder::Update(aspect);
  if (aspect == TAspect::Caption) Widget()->setWindowTitle(ToQString(Control().Caption()));
}

}  // namespace dtu
