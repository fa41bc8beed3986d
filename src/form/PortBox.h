#pragma once
// The port box (cbbOpenCom): the system's ports plus the device paths the
// user typed. A listed name ("ttyUSB0") is opened as /dev/<name>; a typed path
// ("/dev/pts/3", "/dev/serial/by-id/...") as it stands. Each listed port
// carries its description as the item's detail.
#include <string>
#include <string_view>
#include <vector>

#include "serial/PortInfo.h"

namespace dtu {

class TFrm_Main;

// The item text of a port: its tty name, or its path when it has none.
std::string PortItemText(const TPortInfo& port);

// Replaces the items of cbbOpenCom by `ports` with their descriptions,
// followed by the device paths typed earlier that are still in the list and
// lead to none of the listed ttys. The selection is cleared. `roots`: where
// a path's links are followed to its tty.
void FillPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports, const TDeviceRoots& roots = {});

// The same for a list that changed in the background: the selected name
// stays selected, also when the system no longer lists it (it then stays in
// the list, so that a device that comes back finds it and Cfg.ini keeps it);
// a selected path whose tty is now listed selects that tty's item.
void RefreshPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports, const TDeviceRoots& roots = {});

// Selects the item named `name` (letter case ignored). A device path (a name
// holding '/') selects the listed tty it leads to ("/dev/ttyS0", or a link,
// selects "ttyS0": one device is one item); one that leads to none is added
// to the list and selected. Any other name that names no item leaves no
// selection.
void SelectPortName(TFrm_Main& form, std::string_view name, const TDeviceRoots& roots = {});

}  // namespace dtu
