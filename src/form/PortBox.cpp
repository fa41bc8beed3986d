#include "form/PortBox.h"

#include <algorithm>

#include "form/MainForm.h"
#include "serial/PortDevice.h"
#include "serial/PortDiscovery.h"
#include "support/Gbk.h"
#include "support/TextHelpers.h"

namespace dtu {
namespace {

bool IsDevicePath(std::string_view name) { return name.find('/') != std::string_view::npos; }

int FindItem(const std::vector<std::string>& items, std::string_view name) {
  const auto it = std::find(items.begin(), items.end(), name);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// The item of a listed tty that the device path `path` leads to, or -1: one
// device is one item, whether it was named by the system ("ttyS0"), as its
// node ("/dev/ttyS0") or through a link to it.
int ItemOfDevice(const std::vector<std::string>& items, const std::string& path, const TDeviceRoots& roots) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!IsDevicePath(items[i]) && PortDevicePath(items[i]) == path) return static_cast<int>(i);
  }
  const std::string tty = DescribePath(path, roots).Name;
  return tty.empty() ? -1 : FindItem(items, tty);
}

void SetPortItems(TFrm_Main& form, const std::vector<TPortInfo>& ports, const std::string& keep,
                  const TDeviceRoots& roots) {
  std::vector<std::string> items, details;
  for (const TPortInfo& port : ports) {
    items.push_back(PortItemText(port));
    // Device strings are UTF-8 from the system; the form holds GBK.
    details.push_back(Utf8ToGbk(PortDescription(port)));
  }
  // The system lists bare names only, so a path in the list was typed by the
  // user; one that now leads to a listed device goes in favour of its item.
  for (const std::string& old : form.cbbOpenCom.Items()) {
    if (!IsDevicePath(old) && (keep.empty() || old != keep)) continue;
    if (FindItem(items, old) >= 0 || (IsDevicePath(old) && ItemOfDevice(items, old, roots) >= 0)) continue;
    items.push_back(old);
    details.emplace_back();
  }
  form.cbbOpenCom.SetItems(std::move(items), std::move(details));
}

}  // namespace

std::string PortItemText(const TPortInfo& port) { return port.Name.empty() ? port.Path : port.Name; }

void FillPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports, const TDeviceRoots& roots) {
  SetPortItems(form, ports, {}, roots);
}

void RefreshPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports, const TDeviceRoots& roots) {
  const std::string selected = form.cbbOpenCom.Text();
  SetPortItems(form, ports, selected, roots);
  if (!selected.empty()) SelectPortName(form, selected, roots);
}

void SelectPortName(TFrm_Main& form, std::string_view name, const TDeviceRoots& roots) {
  TComboBox& combo = form.cbbOpenCom;
  if (const int exact = FindItem(combo.Items(), name); exact >= 0) {
    combo.SetItemIndex(exact);
    return;
  }
  if (!IsDevicePath(name)) {
    // Names of the list compare as list texts do, without regard to case.
    for (int i = 0; i < combo.ItemCount(); ++i) {
      if (SameTextAscii(combo.ItemText(i), name)) {
        combo.SetItemIndex(i);
        return;
      }
    }
    combo.SetItemIndex(-1);
    return;
  }
  if (const int device = ItemOfDevice(combo.Items(), std::string(name), roots); device >= 0) {
    combo.SetItemIndex(device);
    return;
  }
  std::vector<std::string> items = combo.Items();
  std::vector<std::string> details;
  for (int i = 0; i < combo.ItemCount(); ++i) details.push_back(combo.ItemDetail(i));
  items.emplace_back(name);
  const int added = static_cast<int>(items.size()) - 1;
  combo.SetItems(std::move(items), std::move(details));
  combo.SetItemIndex(added);
}

}  // namespace dtu
