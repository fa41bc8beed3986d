/*
 * Builds a port's one-line text, preferring its USB identity, then its driver and bus, then its
 * link target.
 */
#include "serial/PortInfo.h"

namespace dtu {

std::string PortDescription(const TPortInfo& info) {
  if (info.IsUsb()) {
    std::string text = info.Manufacturer;
    // FTDI with FT232R USB UART gives "FTDI FT232R USB UART"; FTDI with FTDI USB Serial gives the
    // product alone.
    if (!info.Product.empty()) {
      // Many adapters repeat the maker in the product's name.
      if (text.empty() || info.Product.starts_with(text)) text = info.Product;
      else text += " " + info.Product;
    }
    if (text.empty()) text = "USB device";
    text += " (" + info.VendorId + ":" + info.ProductId;
    if (!info.SerialNumber.empty()) text += ", serial " + info.SerialNumber;
    return text + ")";
  }
  if (!info.Driver.empty()) return info.Bus.empty() ? info.Driver : info.Driver + " (" + info.Bus + ")";
  if (!info.Target.empty()) return "link to " + info.Target;
  return {};
}

}  // namespace dtu
