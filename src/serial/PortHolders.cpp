/*
 * Formats the processes found holding a port as one readable line, and builds a shell command that
 * adds a udev rule to keep ModemManager off a device.
 */
#include "serial/PortHolders.h"

#include <cctype>

namespace dtu {
namespace {

constexpr std::string_view kRuleFile = "/etc/udev/rules.d/99-dtuconf-modemmanager.rules";

// Only what the rule may hold between its quotes.
std::string RuleValue(std::string_view text) {
  std::string value;
  // Every other character is dropped, so quotes, spaces and shell signs cannot end the rule's
  // double quotes or the echo's single quotes.
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.') value += c;
  return value;
}

}  // namespace

std::string HolderList(const std::vector<TPortHolder>& holders) {
  std::string text;
  for (const TPortHolder& h : holders) {
    if (!text.empty()) text += ", ";
    text += h.Name + " (pid " + std::to_string(h.Pid) + ")";
  }
  return text;
}

std::string ModemManagerRuleLine(const TPortInfo& device) {
  std::string match;
  if (device.IsUsb()) {
    match = "ATTRS{idVendor}==\"" + RuleValue(device.VendorId) + "\", ATTRS{idProduct}==\"" +
            RuleValue(device.ProductId) + "\"";
  } else {
    // Without a tty name, the last part of the path is used: /dev/ttyS1 gives ttyS1. A path with
    // no '/' is used whole, because npos plus one is 0.
    const std::string name = device.Name.empty() ? device.Path.substr(device.Path.rfind('/') + 1) : device.Name;
    match = "KERNEL==\"" + RuleValue(name) + "\"";
  }
  const std::string rule = match + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
  return "To make ModemManager leave such devices alone, run: echo '" + rule + "' | sudo tee -a " +
         std::string(kRuleFile) + " && sudo udevadm control --reload && sudo udevadm trigger";
}

}  // namespace dtu
