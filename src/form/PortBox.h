#pragma once
// The port box (cbbOpenCom): the system's ports plus the device paths the
// user typed. A listed name ("ttyUSB0") is opened as /dev/<name>; a typed path
// ("/dev/pts/3", "/dev/serial/by-id/...") as it stands.
#include <string>
#include <string_view>
#include <vector>

namespace dtu {

class TFrm_Main;

// Replaces the items of cbbOpenCom by `ports`, followed by the device paths
// typed earlier that are still in the list. The selection is cleared.
void FillPortList(TFrm_Main& form, std::vector<std::string> ports);

// Selects the item named `name` (letter case ignored). A device path (a name
// holding '/') that names no item is added to the list and selected; any
// other name that names no item leaves no selection.
void SelectPortName(TFrm_Main& form, std::string_view name);

}  // namespace dtu
