/*
 * Builds the About window as Qt widgets over a Tfrm_About model and wires the two together. Each
 * label and the button take their text from a model control through BindCaption. Clicks on the
 * picture, the website line and the button go to the model's handlers. The model acts back through
 * three services the constructor installs: switching the panes' hex mirror, opening an address and
 * closing. ShowAbout finds or makes the window for a parent; each show the program asks for runs
 * FormShow and centres the window.
 */
#include "gui/AboutDialog.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include "gui/ClickableLabel.h"
#include "gui/DialogPanesView.h"
#include "gui/GbkQString.h"

namespace dtu {
namespace {

constexpr int kPictureWidth = 150;
constexpr int kPictureHeight = 190;
constexpr int kDescriptionWidth = 265;
constexpr int kDescriptionHeight = 73;

// Keeps `show(text)` in step with the control's caption.
template <typename Show>
void BindCaption(TControl& control, Show show) {
  // The first call writes the current caption, so the widget is right before any change is
  // reported.
  show(ToQString(control.Caption()));
  // Only Caption changes are passed on; other aspects the control reports are ignored.
  control.Subscribe([&control, show](TAspect aspect) {
    if (aspect == TAspect::Caption) show(ToQString(control.Caption()));
  });
}

QLabel* MakeLabel(TLabel& control, QLabel* label) {
  label->setObjectName(QString::fromStdString(control.Name()));
  BindCaption(control, [label](const QString& text) { label->setText(text); });
  return label;
}

}  // namespace

TAboutDialog::TAboutDialog(TDialogPanesView* panes, QWidget* parent) : QDialog(parent), panes_(panes) {
  setObjectName(QString::fromStdString(model_.frm_About.Name()));
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(kClientWidth, kClientHeight);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  // panes_ is a QPointer, so once the panes view is destroyed the switch does nothing, as it does
  // for a null view.
  model_.Services.SetHexMirrorOn = [this](bool on) {
    if (panes_) panes_->SetHexMirrorOn(on);
  };
  model_.Services.OpenDocument = [](const std::string& address) {
    // Like the system's "open": a failure (no handler, not an address) is silent.
    QDesktopServices::openUrl(QUrl::fromUserInput(ToQString(address)));
  };
  // accept() ends the dialog with the accepted result and hides it.
  model_.Services.Close = [this] { accept(); };

  BindCaption(model_.frm_About, [this](const QString& text) { setWindowTitle(text); });
  BuildWidgets();
}

void TAboutDialog::BuildWidgets() {
  auto* picture = new TClickableLabel(this);
  picture->setObjectName(QString::fromStdString(model_.img_About.Name()));
  picture->setFixedSize(kPictureWidth, kPictureHeight);
  picture->setScaledContents(true);
  picture->setPixmap(QPixmap(PicturePath(model_.img_About.PictureName())));
  connect(picture, &TClickableLabel::clicked, this, [this] { model_.img_AboutClick(); });

  QLabel* softName = MakeLabel(model_.lbl_SoftName, new QLabel(this));
  QFont nameFont = softName->font();
  nameFont.setBold(true);
  softName->setFont(nameFont);

  QLabel* versionCaption = MakeLabel(model_.lbl_About_version, new QLabel(this));
  QLabel* version = MakeLabel(model_.lbl_version, new QLabel(this));
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);

  QLabel* description = MakeLabel(model_.lbl_Aboutl_Description, new QLabel(this));
  description->setFixedSize(kDescriptionWidth, kDescriptionHeight);
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QLabel* contact = MakeLabel(model_.lbl_About_Contact, new QLabel(this));
  auto* website = new TClickableLabel(this);
  MakeLabel(model_.lbl_About_Website, website);
  QPalette linkPalette = website->palette();
  linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  website->setPalette(linkPalette);
  QFont linkFont = website->font();
  linkFont.setUnderline(true);
  website->setFont(linkFont);
  website->setCursor(Qt::PointingHandCursor);
  connect(website, &TClickableLabel::clicked, this, [this] { model_.lbl_About_WebsiteClick(); });
  QLabel* tel = MakeLabel(model_.lbl_About_Tel, new QLabel(this));
  QLabel* email = MakeLabel(model_.lbl_About_Email, new QLabel(this));
  tel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  email->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* ok = new QPushButton(this);
  ok->setObjectName(QString::fromStdString(model_.btn_About_Yes.Name()));
  ok->setDefault(true);
  ok->setMinimumWidth(75);
  BindCaption(model_.btn_About_Yes, [ok](const QString& text) { ok->setText(text); });
  connect(ok, &QPushButton::clicked, this, [this] { model_.btn_About_Yes.Click(); });

  // Picture on the left; name, version, description, contact lines and the
  // button on the right.
  auto* versionRow = new QHBoxLayout;
  versionRow->setSpacing(0);
  versionRow->addWidget(versionCaption);
  versionRow->addWidget(version);
  versionRow->addStretch(1);

  auto* details = new QGridLayout;
  details->setContentsMargins(0, 0, 0, 0);
  details->setHorizontalSpacing(6);
  details->setVerticalSpacing(3);
  // The name, the version row and the description span all three columns; the contact caption and
  // the website share row 3.
  details->addWidget(softName, 0, 0, 1, 3);
  details->addLayout(versionRow, 1, 0, 1, 3);
  details->addWidget(description, 2, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
  details->addWidget(contact, 3, 0);
  details->addWidget(website, 3, 1);
  // The telephone and e-mail lines start under the contact caption, which
  // leaves them the width beside the button.
  details->addWidget(tel, 4, 0, 1, 2);
  details->addWidget(email, 5, 0, 1, 2);
  details->addWidget(ok, 4, 2, 2, 1, Qt::AlignRight | Qt::AlignBottom);
  // Column 1 takes the spare width, and row 6, which is empty, takes the spare height, which keeps
  // the rows above packed at the top.
  details->setColumnStretch(1, 1);
  details->setRowStretch(6, 1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(14);
  layout->addWidget(picture, 0, Qt::AlignTop);
  layout->addLayout(details, 1);
}

QString TAboutDialog::PicturePath(std::string_view pictureName) {
  // fromLatin1 maps each byte to one character; e.g. "About" gives ":/pictures/about.png".
  return QStringLiteral(":/pictures/") + QString::fromLatin1(pictureName.data(), pictureName.size()).toLower() +
         QStringLiteral(".png");
}

void TAboutDialog::ShowOrRaise() {
  // A visible window is only brought to the front; show() is not repeated, so showEvent and
  // FormShow do not run again.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

void TAboutDialog::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, such as restoring from minimised; only shows
  // the program asks for run FormShow and recentre.
  if (!event->spontaneous()) {
    model_.FormShow();
    CentreOnScreen();
  }
  QDialog::showEvent(event);
}

void TAboutDialog::CentreOnScreen() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  // frameGeometry includes the title bar, so the whole window, not only its client area, is
  // centred in the screen's available area.
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

TAboutDialog* ShowAbout(QWidget* parent, TDialogPanesView* panes) {
  static QPointer<TAboutDialog> ownerless;
  // Only direct children count, so an About window further down the parent's tree is not reused.
  TAboutDialog* about = parent ? parent->findChild<TAboutDialog*>(QString(), Qt::FindDirectChildrenOnly) : ownerless.data();
  if (!about) {
    // The panes view is searched among all of the parent's descendants; with none found, the
    // picture leaves the mirror alone.
    if (!panes && parent) panes = parent->findChild<TDialogPanesView*>();
    about = new TAboutDialog(panes, parent);
    if (!parent) {
      // Nothing owns it: it goes when closed, and the next call makes a new one.
      about->setAttribute(Qt::WA_DeleteOnClose);
      ownerless = about;
    }
  }
  about->ShowOrRaise();
  return about;
}

}  // namespace dtu
