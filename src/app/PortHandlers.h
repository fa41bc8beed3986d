#pragma once
// The port tool bar's handlers: the port list, the open/close button and the
// toolbar selections that opening uses. Main thread only.
//
// Port names in cbbOpenCom are either names the system lists ("ttyUSB0",
// opened as /dev/ttyUSB0) or device paths the user typed ("/dev/pts/3",
// "/dev/serial/by-id/..."). Typed paths stay in the list when it is refilled.
// The view lets the user type into the port box and hands the text to
// TPortHandlers::cbbOpenComTextEntered when typing ends; the list's own
// Editable() stays false, since typing must not rename a listed port.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "form/PortBox.h"
#include "serial/PortHolders.h"
#include "serial/PortInfo.h"
#include "serial/PortList.h"

namespace dtu {

class TFrm_Main;
class TButton;
class TControl;
class TModuleLink;
class TPortReconnect;

// Owns the tool bar's side of the connection while it lives: assigns the
// click reactions of btnOpenClose and btnFwUp and the link's OnPortLost, and
// keeps the connection control's line equal to the tool bar's selections, so
// every open, also the silent reopen after a line error, uses what the user
// sees.
// The port box's hint follows its selection: the selected port's description.
class TPortHandlers {
 public:
  TPortHandlers(TFrm_Main& form, TModuleLink& link, TPortLister listPorts = {});
  ~TPortHandlers();
  TPortHandlers(const TPortHandlers&) = delete;
  TPortHandlers& operator=(const TPortHandlers&) = delete;

  // The shared click of btnOpenClose and btnFwUp, by the sender's tag:
  // 1 opens (on success the button turns to closing: tag 2, caption
  // "lang_btnClose", image 2, and other programs that have the device open
  // too are named in red), 2 closes (tag 1, "lang_btnOpen", image 0),
  // 3 runs OnFirmwareUpgrade. The other dialog lines come from the link; a
  // baud rate that is no positive whole number fails the open with its own.
  void btnSysClick(TButton& sender);

  // The user opens the port list: the selected index is kept in the list's
  // tag and the list is refilled (which clears the selection).
  void cbbOpenComDropDown();
  // The list closes: with nothing chosen, the item at the kept index is
  // selected again (whatever name now stands there).
  void cbbOpenComCloseUp();
  // The user typed into the port box. Empty text clears the selection; a
  // listed name, or a path that leads to a listed tty ("/dev/" + its name, a
  // link to it), selects that item; anything else is taken as a device path
  // (a bare name as /dev/<name>), added and selected.
  void cbbOpenComTextEntered(std::string_view text);

  // Refills the port box from the lister (the system's ports when empty).
  void FillPortList() { dtu::FillPortList(form_, ListPorts(listPorts_), Roots); }
  // The system's list changed in the background: the box follows it and
  // keeps the selected name.
  void RefreshPortList(const std::vector<TPortInfo>& ports) { dtu::RefreshPortList(form_, ports, Roots); }

  // After a successful open: the lines that named other programs holding
  // the device too (and the ModemManager rule), also logged in red; empty
  // when nobody else was seen.
  const std::vector<std::string>& SharingNotes() const { return sharingNotes_; }
  // Where devices and processes are looked up.
  TDeviceRoots Roots;
  TProcView Proc;

  // Tag 3 of btnSysClick: the firmware upgrade's button.
  std::function<void(TButton& sender)> OnFirmwareUpgrade;
  // Runs after the button has gone back to its closed look because the
  // device went away (and, with a reconnect, did not come back in time).
  std::function<void()> AfterPortLost;

  // With a reconnect, a lost device is waited for: the button keeps its
  // closing look meanwhile (a click closes and ends the wait), each open
  // remembers the device, and one that comes back is opened again.
  void UseReconnect(TPortReconnect* reconnect);
  // The device went away and is waited for.
  std::function<void()> OnReconnectWait;
  // It came back and the port is open again.
  std::function<void()> AfterReconnect;

 private:
  void SyncToolbar();
  void ShowClosed();
  void ShowOpen();
  void ReportSharing();

  TFrm_Main& form_;
  TModuleLink& link_;
  TPortLister listPorts_;
  std::string badBaudText_;  // the baud box's text when it is no rate
  std::vector<std::string> sharingNotes_;
  TPortReconnect* reconnect_ = nullptr;
  std::vector<std::pair<TControl*, int>> subscriptions_;
};

}  // namespace dtu
