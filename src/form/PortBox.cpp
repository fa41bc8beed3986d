#include "form/PortBox.h"

#include <algorithm>

#include "form/MainForm.h"
#include "support/Gbk.h"
#include "support/TextHelpers.h"

namespace dtu {
namespace {

bool IsDevicePath(std::string_view name) { return name.find('/') != std::string_view::npos; }

int FindItem(const TComboBox& combo, std::string_view name) {
  const auto& items = combo.Items();
  const auto it = std::find(items.begin(), items.end(), name);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void SetPortItems(TFrm_Main& form, const std::vector<TPortInfo>& ports, const std::string& keep) {
  std::vector<std::string> items, details;
  for (const TPortInfo& port : ports) {
    items.push_back(PortItemText(port));
    // Device strings are UTF-8 from the system; the form holds GBK.
    details.push_back(Utf8ToGbk(PortDescription(port)));
  }
  // The system lists bare names only, so a path in the list was typed by the user.
  for (const std::string& old : form.cbbOpenCom.Items()) {
    if ((IsDevicePath(old) || (!keep.empty() && old == keep)) && std::find(items.begin(), items.end(), old) == items.end()) {
      items.push_back(old);
      details.emplace_back();
    }
  }
  form.cbbOpenCom.SetItems(std::move(items), std::move(details));
}

}  // namespace

std::string PortItemText(const TPortInfo& port) { return port.Name.empty() ? port.Path : port.Name; }

void FillPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports) { SetPortItems(form, ports, {}); }

void RefreshPortList(TFrm_Main& form, const std::vector<TPortInfo>& ports) {
  const std::string selected = form.cbbOpenCom.Text();
  SetPortItems(form, ports, selected);
  if (!selected.empty()) SelectPortName(form, selected);
}

void SelectPortName(TFrm_Main& form, std::string_view name) {
  TComboBox& combo = form.cbbOpenCom;
  if (const int exact = FindItem(combo, name); exact >= 0) {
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
  std::vector<std::string> items = combo.Items();
  std::vector<std::string> details;
  for (int i = 0; i < combo.ItemCount(); ++i) details.push_back(combo.ItemDetail(i));
  items.emplace_back(name);
  const int added = static_cast<int>(items.size()) - 1;
  combo.SetItems(std::move(items), std::move(details));
  combo.SetItemIndex(added);
}

}  // namespace dtu
