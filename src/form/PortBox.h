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
// followed by the device paths typed earlier that are still in the list. The
// selection is cleared.
void FillPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports);

// The same for a list that changed in the background: the selected name
// stays selected, also when the system no longer lists it (it then stays in
// the list, so that a device that comes back finds it and Cfg.ini keeps it).
void RefreshPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports);

// Selects the item named `name` (letter case ignored). A device path (a name
// holding '/') that names no item is added to the list and selected; any
// other name that names no item leaves no selection.
void SelectPortName(TFrm_Main& form, std::string_view name);

}  // namespace dtu
