/*
 * Connects the port tool bar to the module link. The constructor sends both buttons' clicks to
 * btnSysClick and hooks the link's lost-port event. It also subscribes to the five line lists, so
 * SyncToolbar copies every change of selection or items into the link's line settings at once. The
 * open/close button's tag holds the state between clicks: ShowOpen sets 2, ShowClosed sets 1, and
 * btnSysClick branches on it. An optional reconnect helper takes over a lost device and reports
 * back through the same closed-look path. The destructor removes every hook, so none calls into a
 * destroyed object.
 */
#include "app/PortHandlers.h"

#include <algorithm>

#include "lang/LangTable.h"
#include "session/PortReconnect.h"
#include "session/ModuleLink.h"
#include "serial/PortDiscovery.h"
#include "serial/PortList.h"
#include "support/TextHelpers.h"
#include "form/MainForm.h"

namespace dtu {
namespace {

constexpr std::string_view kDevFolder = "/dev/";

// Any '/' counts, so "pts/3" is used as it stands, and only a bare name like "ttyS5" gets
// kDevFolder in front.
bool IsDevicePath(std::string_view name) { return name.find('/') != std::string_view::npos; }

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A baud rate written as decimal digits, 1 to 2^32-1; 0 otherwise.
std::uint32_t ParseBaud(std::string_view text) {
  // More than 10 digits cannot fit in 32 bits, and with at most 10 digits the 64-bit sum cannot
  // overflow. So "4294967295" gives 4294967295, while "4294967296", "", "+9600" and "96 00" all
  // give 0.
  if (text.empty() || text.size() > 10) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}

int FindItem(const TComboBox& combo, std::string_view name) {
  const auto& items = combo.Items();
  const auto it = std::find(items.begin(), items.end(), name);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

}  // namespace

TPortHandlers::TPortHandlers(TFrm_Main& form, TModuleLink& link, TPortLister listPorts)
    : form_(form), link_(link), listPorts_(std::move(listPorts)) {
  form_.btnOpenClose.OnClick = [this](TButton& sender) { btnSysClick(sender); };
  form_.btnFwUp.OnClick = [this](TButton& sender) { btnSysClick(sender); };
  // A reconnect whose Begin accepts the wait keeps the button's open look and skips the closed
  // path. Without one, or when Begin refuses, the button turns back to opening and AfterPortLost
  // runs.
  link_.OnPortLost = [this] {
    if (reconnect_ != nullptr && reconnect_->Begin()) {
      if (OnReconnectWait) OnReconnectWait();
      reconnect_->LookForDevice();  // it may be back already
      return;
    }
    ShowClosed();
    if (AfterPortLost) AfterPortLost();
  };
  // Any change of selection or items re-runs SyncToolbar, so the link's line never lags the lists;
  // each id is kept for the destructor to unsubscribe.
  for (TComboBox* list : {&form_.cbbOpenCom, &form_.cbbOpenBaud, &form_.cbbOpenP, &form_.cbbOpenD, &form_.cbbOpenS}) {
    const int id = list->Subscribe([this](TAspect aspect) {
      if (aspect == TAspect::ItemIndex || aspect == TAspect::Items) SyncToolbar();
    });
    subscriptions_.emplace_back(list, id);
  }
  // Copies the initial selections, since no change event has arrived yet.
  SyncToolbar();
}

TPortHandlers::~TPortHandlers() {
  // Detaching cancels the helper and drops its callbacks, which capture this.
  UseReconnect(nullptr);
  for (const auto& [control, id] : subscriptions_) control->Unsubscribe(id);
  form_.btnOpenClose.OnClick = nullptr;
  form_.btnFwUp.OnClick = nullptr;
  link_.OnPortLost = nullptr;
}

void TPortHandlers::SyncToolbar() {
  // The selected port's description is the box's tool tip.
  form_.cbbOpenCom.SetHint(form_.cbbOpenCom.ItemDetail(form_.cbbOpenCom.ItemIndex()));
  TLineOptions& line = link_.Control().Line;
  line.Port = form_.cbbOpenCom.Text();
  line.Baud = ParseBaud(form_.cbbOpenBaud.Text());
  // Kept only for btnSysClick's error line, e.g. "96OO"; it is cleared as soon as the text parses.
  badBaudText_ = line.Baud == 0 ? form_.cbbOpenBaud.Text() : std::string();
  // Lists without a selection leave the value as it was.
  switch (form_.cbbOpenP.ItemIndex()) {
    case 0: line.Parity = TParity::None; break;
    case 1: line.Parity = TParity::Odd; break;
    case 2: line.Parity = TParity::Even; break;
    default: break;
  }
  switch (form_.cbbOpenD.ItemIndex()) {
    case 0: line.DataBits = TByteSize::_7; break;
    case 1: line.DataBits = TByteSize::_8; break;
    default: break;
  }
  switch (form_.cbbOpenS.ItemIndex()) {
    case 0: line.StopBits = TStopBits::_1; break;
    case 1: line.StopBits = TStopBits::_2; break;
    default: break;
  }
  line.FastReplies = form_.FastReplies;
}

void TPortHandlers::ShowOpen() {
  TButton& button = form_.btnOpenClose;
  button.SetTag(2);
  button.SetCaption(LangText("lang_btnClose"));
  button.SetImageIndex(2);
}

void TPortHandlers::ShowClosed() {
  TButton& button = form_.btnOpenClose;
  button.SetTag(1);
  button.SetCaption(LangText("lang_btnOpen"));
  button.SetImageIndex(0);
}

void TPortHandlers::UseReconnect(TPortReconnect* reconnect) {
  // The previous helper is cancelled and stripped of its callbacks first, so only the current one
  // can reach this object.
  if (reconnect_ != nullptr) {
    reconnect_->Cancel();
    reconnect_->SelectPort = nullptr;
    reconnect_->OnReopened = nullptr;
    reconnect_->OnGaveUp = nullptr;
  }
  reconnect_ = reconnect;
  if (reconnect_ == nullptr) return;
  reconnect_->SelectPort = [this](const std::string& name) {
    // A tty name the box does not list yet (its background refresh may
    // still be on the way) is fetched first.
    const auto& items = form_.cbbOpenCom.Items();
    // Only a bare name that is not yet listed triggers a fresh listing; a path goes straight to
    // SelectPortName.
    if (name.find('/') == std::string::npos && std::find(items.begin(), items.end(), name) == items.end())
      RefreshPortList(ListPorts(listPorts_));
    SelectPortName(form_, name, Roots);
  };
  reconnect_->OnReopened = [this] {
    ReportSharing();
    if (AfterReconnect) AfterReconnect();
  };
  reconnect_->OnGaveUp = [this] {
    ShowClosed();
    if (AfterPortLost) AfterPortLost();
  };
}

// ModemManager opens new modem-like devices without a lock, and exclusive
// mode does not stop root: an open may succeed while someone else talks too.
void TPortHandlers::ReportSharing() {
  // Replaces the notes of any earlier open.
  sharingNotes_ = SharedPortNotes(DescribePath(link_.Control().DevicePath(), Roots), Proc);
  for (const std::string& line : sharingNotes_) form_.Log().LogError(line);
}

void TPortHandlers::btnSysClick(TButton& sender) {
  switch (sender.Tag()) {
    case 1:
      // Re-read before use, so the open sees the current selections even if no change event came.
      SyncToolbar();
      // Baud 0 means the box's text did not parse. The port is closed at once, two lines are
      // logged and the button keeps its opening look.
      if (link_.Control().Line.Baud == 0) {
        link_.Control().CloseComPort(TPortClose::AtOnce);
        form_.Log().LogError(LangText("info_ComOpenNo"));
        form_.Log().LogError("baud rate \"" + badBaudText_ + "\" is not a positive whole number");
        break;
      }
      if (link_.OpenAndReport()) {
        ShowOpen();
        ReportSharing();
        if (reconnect_ != nullptr) {
          // The helper gets this object's current Roots and the path just opened, so a later loss
          // is looked up the same way.
          reconnect_->Roots = Roots;
          reconnect_->Remember(link_.Control().DevicePath());
        }
      }
      break;
    case 2:
      if (reconnect_ != nullptr) reconnect_->Cancel();
      link_.CloseAndReport();
      ShowClosed();
      break;
    case 3:
      if (OnFirmwareUpgrade) OnFirmwareUpgrade(sender);
      break;
    default:
      break;
  }
}

void TPortHandlers::cbbOpenComDropDown() {
  TComboBox& combo = form_.cbbOpenCom;
  // The tag carries the index across the refill, which clears the selection. If index 2 is kept
  // and the list closes without a choice, item 2 is selected again.
  combo.SetTag(combo.ItemIndex());
  FillPortList();
}

void TPortHandlers::cbbOpenComCloseUp() {
  TComboBox& combo = form_.cbbOpenCom;
  if (combo.ItemIndex() < 0) combo.SetItemIndex(combo.Tag());
}

void TPortHandlers::cbbOpenComTextEntered(std::string_view text) {
  TComboBox& combo = form_.cbbOpenCom;
  const std::string_view name = TrimBlanks(text);
  if (name.empty()) {
    combo.SetItemIndex(-1);
    return;
  }
  // An exact listed name such as "ttyUSB0" is selected directly.
  if (const int listed = FindItem(combo, name); listed >= 0) {
    combo.SetItemIndex(listed);
    return;
  }
  // A path that leads to a listed tty selects its item.
  SelectPortName(form_, IsDevicePath(name) ? std::string(name) : std::string(kDevFolder) + std::string(name), Roots);
}

}  // namespace dtu
