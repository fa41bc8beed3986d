#pragma once
// After a lost port: waits a while for the same device to come back and
// reopens it with the tool bar's settings. Main thread only.
//
// "The same device" is the one with the same /dev/serial/by-id name; when
// it had none, a USB adapter with the same vendor, product and serial
// number (the kernel may give it another ttyUSB number); else the same
// path. A device of the system is watched among the system's serial
// devices, any other path (a rig's link, /dev/pts/N) in its own folder.
#include <functional>
#include <memory>
#include <string>

#include "serial/PortInfo.h"
#include "serial/PortWatcher.h"
#include "support/DialogLogSink.h"
#include "support/MainThread.h"

namespace dtu {

class TCommControl;

// What a lost device is recognised by when it comes back.
struct TDeviceIdentity {
  std::string Path;  // as opened: /dev/ttyUSB0, a by-id link, a rig's link
  std::string ById;
  std::string VendorId, ProductId, SerialNumber;  // USB adapters with a serial number
  bool System = false;  // a tty of the system (else: a path in a folder of its own)
};

TDeviceIdentity IdentifyDevice(const std::string& path, const TDeviceRoots& roots);

// Whether `port` is the device `id` names, by the rules above.
bool IsSameDevice(const TDeviceIdentity& id, const TPortInfo& port);

class TPortReconnect {
 public:
  // `timers` makes the wait's deadline and its retry timer.
  TPortReconnect(IMainThread& mainThread, ITimerFactory& timers, TCommControl& control, IDialogLog& log);
  ~TPortReconnect();
  TPortReconnect(const TPortReconnect&) = delete;
  TPortReconnect& operator=(const TPortReconnect&) = delete;

  // How long a lost device is waited for; 0: a loss ends the connection.
  int WaitSeconds = 60;
  TDeviceRoots Roots;

  // After each successful open: the device to wait for, should it be lost.
  void Remember(const std::string& devicePath);
  // The port was lost (and closed at once, so the kernel can give the
  // device back under its name): logs the wait and starts it. False when
  // there is nothing to wait for. The device is not looked for yet, so that
  // the caller can announce the wait before a reopen is reported.
  bool Begin();
  // Looks for the device now and reopens it when it is there.
  void LookForDevice();
  // The user closed the port: the wait ends without a word.
  void Cancel();
  bool Waiting() const { return waiting_; }

  // The device came back under another name ("ttyUSB1" for a bare tty
  // name, else its path): the port box selects it before the reopen.
  std::function<void(const std::string& name)> SelectPort;
  // The wait begins (before its line is logged).
  std::function<void()> OnWaitBegins;
  // Reopened (logged); or the wait ended without the device (logged).
  std::function<void()> OnReopened;
  std::function<void()> OnGaveUp;

 private:
  void Reopen(const TPortInfo& port);
  void End();

  IMainThread& mainThread_;
  TCommControl& control_;
  IDialogLog& log_;
  std::unique_ptr<ITimer> deadline_;
  std::unique_ptr<ITimer> retry_;  // the device is there but would not open yet (udev's permissions)
  std::unique_ptr<TPortWatcher> watcher_;
  TDeviceIdentity identity_;
  std::string portName_;  // the tool bar's name when the device was remembered
  bool remembered_ = false;
  bool waiting_ = false;
};

}  // namespace dtu
