#include "gui/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "gui/ButtonFlowLayout.h"
#include "gui/ClsPopupMenu.h"
#include "gui/DialogPaneEdit.h"
#include "gui/DialogPanesView.h"
#include "gui/FitPictureLabel.h"
#include "gui/FocusedTextBox.h"
#include "gui/GbkQString.h"
#include "gui/MenuFromModel.h"
#include "gui/ParamWheelScroll.h"
#include "gui/ScrollAreaWidth.h"
#include "gui/ShortCutKeys.h"
#include "gui/WhenOnScreen.h"
#include "gui/WindowShortCuts.h"
#include "form/ClsMenu.h"
#include "form/MainForm.h"
#include "form/WindowPlacement.h"
#include "ui_MainWindow.h"
#include "ui_NetTranPage.h"
#include "ui_PortToolBar.h"

namespace dtu {
namespace {

// The window's size when the screen has room for it.
constexpr QSize kPreferredSize(kPreferredWindowWidth, kPreferredWindowHeight);

// The state dot of the open/close button: grey while closed, green while open.
QIcon PortStateIcon(int imageIndex) {
  const qreal ratio = qApp->devicePixelRatio();
  QPixmap dot(QSize(12, 12) * ratio);
  dot.setDevicePixelRatio(ratio);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor fill = imageIndex == 0 ? QColor(0x9e, 0x9e, 0x9e) : QColor(0x2e, 0x9d, 0x3a);
  painter.setPen(fill.darker(130));
  painter.setBrush(fill);
  painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  return QIcon(dot);
}

// The combo boxes marked fitsItems in the forms widen to their items again
// whenever those change. Given that policy at once, each would build its
// drop-down list while the window is made; until then Qt's default policy
// sizes them by their items at their first show, to the same width.
void FitCombosToItems(QWidget* window) {
  for (QComboBox* combo : window->findChildren<QComboBox*>()) {
    if (combo->property("fitsItems").toBool()) combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  }
}

// Where scripts/make-pictures draws the small texts of the six work-mode
// banners (534 x 92): the subtitle under the title (11 px letters) and the
// captions under the diagram (9.5 px), each on the plain gradient.
QList<TPictureText> WorkModeBannerTexts() {
  return {{QRect(17, 46, 228, 21), 11}, {QRect(236, 71, 298, 17), 9.5}};
}

}  // namespace

TMainWindow::TMainWindow(TFrm_Main& form, TDialogLog& log, QWidget* parent)
    : QMainWindow(parent),
      form_(form),
      log_(log),
      ui_(std::make_unique<Ui::MainWindow>()),
      portUi_(std::make_unique<Ui::PortToolBar>()),
      netUi_(std::make_unique<Ui::NetTranPage>()) {
  BuildLayout();
  BuildMenus();
  BuildActions();
  InstallServices();
  InstallTextBoxActions();

  binding_ = std::make_unique<TFormBinding>(form_.Controls(), this, /*held=*/true);
  if (TBinder* openClose = binding_->Find("btnOpenClose")) SetButtonImages(*openClose, PortStateIcon);

  new TWindowShortCuts(form_, this, [this](const QWidget* w) { return ControlOf(w); });
  wheel_ = new TParamWheelScroll(form_, this, ui_->advscrlbxPara, ui_->advscrlbxBase);
  WhenOnScreen(this, [this] { FitCombosToItems(this); });
}

TMainWindow::~TMainWindow() {
  // The binders go before the widgets they write into.
  binding_.reset();
}

void TMainWindow::BuildLayout() {
  // The port tool bar is made first so that Tab starts there, at the top,
  // before the parameters and the console.
  auto* portBar = new QWidget;
  portUi_->setupUi(portBar);
  portBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  portToolBar_ = new QToolBar(this);
  portToolBar_->setObjectName(QStringLiteral("tlbrPort"));
  portToolBar_->setMovable(false);
  portToolBar_->setFloatable(false);
  portToolBar_->toggleViewAction()->setVisible(false);
  portToolBar_->addWidget(portBar);
  addToolBar(Qt::TopToolBarArea, portToolBar_);

  ui_->setupUi(this);
  netUi_->setupUi(ui_->rztbshtNetTran);
  ui_->imgWkMod->SetPictureTexts(WorkModeBannerTexts());

  panes_ = new TDialogPanesView(log_, ui_->pnlDialogPanes);
  panes_->setObjectName(QStringLiteral("splDialogPanes"));
  // The panes take the log's font themselves; the console types in it too.
  ui_->edtSend->setFont(LogFont(font()));
  ui_->layDialogPanes->addWidget(panes_);

  pmCls_ = new TClsPopupMenu(
      form_.pmCls, [this](const TClsMenuTarget& target) { pmClsPopup(form_, target); }, this);
  panes_->AttachClsMenu(*pmCls_);
  pmCls_->AttachTo(ui_->edtSend);
  // The menu shows the window's keys for its commands; the keys themselves
  // are the window's (TWindowShortCuts), the items only take them while open.
  const std::pair<QAction*, const TAction*> clsKeys[] = {{pmCls_->CopyItem(), &form_.edtcpy},
                                                         {pmCls_->PasteItem(), &form_.edtpst},
                                                         {pmCls_->SelectAllItem(), &form_.edtslctlAll},
                                                         {pmCls_->ClearItem(), &form_.actCls}};
  for (const auto& [item, action] : clsKeys) {
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcuts(KeySequencesOf(action->ShortCut()));
    item->setShortcutVisibleInContextMenu(true);
  }

  ArrangeCommandButtons();

  // One wheel notch or arrow click moves an area by about one row of fields.
  const int row = fontMetrics().height() * 2;
  for (QScrollArea* area : {ui_->advscrlbxPara, ui_->advscrlbxBase}) area->verticalScrollBar()->setSingleStep(row);
  // The parameter pages share their column with the banner; the global
  // parameters keep the width they need and leave the rest to the dialog.
  new TScrollAreaWidth(ui_->advscrlbxPara, /*fixed=*/false);
  new TScrollAreaWidth(ui_->advscrlbxBase, /*fixed=*/true);

  // The arrow buttons show their arrow only, not a second menu mark.
  for (QToolButton* arrow : {portUi_->btnFwUpOpt, ui_->btnSetSendKey}) {
    arrow->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
  }
}

// The command buttons flow into as many columns as the group's width allows.
void TMainWindow::ArrangeCommandButtons() {
  QWidget* panel = ui_->pnlCommands;
  QList<QWidget*> buttons;
  QLayout* grid = panel->layout();
  for (int i = 0; i < grid->count(); ++i) {
    if (QWidget* w = grid->itemAt(i)->widget()) buttons << w;
  }
  // The designer's grid lists them row by row; keep that order.
  std::sort(buttons.begin(), buttons.end(), [grid](QWidget* a, QWidget* b) {
    int ra = 0, ca = 0, rb = 0, cb = 0, span = 0;
    auto* g = static_cast<QGridLayout*>(grid);
    g->getItemPosition(g->indexOf(a), &ra, &ca, &span, &span);
    g->getItemPosition(g->indexOf(b), &rb, &cb, &span, &span);
    return ra != rb ? ra < rb : ca < cb;
  });
  delete grid;
  auto* flow = new TButtonFlowLayout(panel, 6, /*minColumns=*/2);
  flow->setObjectName(QStringLiteral("layCommands"));
  for (QWidget* button : buttons) flow->addWidget(button);
}

void TMainWindow::BuildMenus() {
  FillMenuBar(*menuBar(), form_.mm1);
  portUi_->btnFwUpOpt->setMenu(MakePopupMenu(form_.pmFwUpOpt, this));
  ui_->btnSetSendKey->setMenu(MakePopupMenu(form_.pmSend, this));
  ui_->btnSendTpye->setMenu(MakePopupMenu(form_.pmSendType, this));
}

// The model's actions as QActions of the window, named like them; the keys
// are matched by TWindowShortCuts.
void TMainWindow::BuildActions() {
  for (TControl* control : form_.Controls()) {
    if (control->Kind() != TControlKind::Action) continue;
    auto* action = new QAction(this);
    action->setObjectName(QString::fromStdString(control->Name()));
  }
}

void TMainWindow::InstallServices() {
  TWindowServices& services = form_.Services;
  if (!services.ShowMessage) {
    services.ShowMessage = [this](const std::string& message) {
      QMessageBox::warning(this, windowTitle(), ToQString(message));
    };
  }
  if (!services.OpenDocument) {
    // The result of opening is not looked at; an empty address opens nothing.
    services.OpenDocument = [](const std::string& address) {
      const QString text = ToQString(address).trimmed();
      if (!text.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(text));
    };
  }
  if (!services.CloseMainWindow) services.CloseMainWindow = [this] { close(); };
}

void TMainWindow::InstallTextBoxActions() {
  const auto install = [](TAction& action, std::function<void()> work) {
    if (!action.OnExecute) action.OnExecute = [work = std::move(work)](TAction&) { work(); };
  };
  install(form_.edtslctlAll, [this] { SelectAllIn(FocusedTextBox(this)); });
  install(form_.edtcpy, [this] { CopyFrom(FocusedTextBox(this)); });
  install(form_.edtpst, [this] { PasteInto(FocusedTextBox(this)); });
}

void TMainWindow::SetPortBoxHooks(TComboHooks hooks) {
  if (TBinder* binder = binding_->Find("cbbOpenCom")) SetComboHooks(*binder, std::move(hooks));
}

TControl* TMainWindow::FocusedControl() const { return ControlOf(QApplication::focusWidget()); }

TControl* TMainWindow::ControlOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
    if (w->window() != this) return nullptr;
    if (TBinder* binder = binding_->Find(w->objectName().toStdString()); binder != nullptr && !w->objectName().isEmpty()) {
      return &binder->Control();
    }
  }
  return nullptr;
}

void TMainWindow::PlaceCentred() {
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    resize(kPreferredSize);
    return;
  }
  const QRect available = screen->availableGeometry();
  const QSize minimum = minimumSizeHint();
  const TWindowRect rect = StartGeometry({available.x(), available.y(), available.width(), available.height()},
                                         minimum.width(), minimum.height());
  setGeometry(rect.X, rect.Y, rect.Width, rect.Height);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    if (OnFormClose) OnFormClose();
  }
  event->accept();
}

}  // namespace dtu
