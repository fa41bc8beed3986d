#include "form/PortBox.h"

#include <algorithm>

#include "form/MainForm.h"
#include "support/TextHelpers.h"

namespace dtu {
namespace {

bool IsDevicePath(std::string_view name) { return name.find('/') != std::string_view::npos; }

int FindItem(const TComboBox& combo, std::string_view name) {
  const auto& items = combo.Items();
  const auto it = std::find(items.begin(), items.end(), name);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

}  // namespace

void FillPortList(TFrm_Main& form, std::vector<std::string> items) {
  // The system lists bare names only, so a path in the list was typed by the user.
  for (const std::string& old : form.cbbOpenCom.Items()) {
    if (IsDevicePath(old) && std::find(items.begin(), items.end(), old) == items.end()) items.push_back(old);
  }
  form.cbbOpenCom.SetItems(std::move(items));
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
  items.emplace_back(name);
  const int added = static_cast<int>(items.size()) - 1;
  combo.SetItems(std::move(items));
  combo.SetItemIndex(added);
}

}  // namespace dtu
