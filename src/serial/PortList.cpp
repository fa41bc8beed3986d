/*
 * Orders port names naturally, lists ports through the given lister or by discovery, and makes
 * entries from bare names.
 */
#include "serial/PortList.h"

#include <algorithm>
#include <cctype>

#include "serial/PortDevice.h"
#include "serial/PortDiscovery.h"

namespace dtu {

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Walks both texts side by side. Digit runs are compared by value, other characters byte by byte
// as unsigned values, and when one text runs out, the shorter rest comes first.
bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Compare as numbers without converting: skip leading zeros, then length.
      std::size_t zi = i, zj = j;
      while (zi + 1 < ei && a[zi] == '0') ++zi;
      while (zj + 1 < ej && b[zj] == '0') ++zj;
      const std::string_view na = a.substr(zi, ei - zi), nb = b.substr(zj, ej - zj);
      // ttyUSB2 comes before ttyUSB10: the runs 2 and 10 differ in length, so 2 is the smaller
      // without comparing any digits.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      if (ei - i != ej - j) return ei - i < ej - j;  // "01" after "1": keep the order total
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  // Equal texts give false, which keeps this a strict order that sorting can use.
  return a.size() - i < b.size() - j;
}

std::vector<TPortInfo> ListPorts(const TPortLister& lister) { return lister ? lister() : DiscoverSerialPorts(); }

std::vector<TPortInfo> NamedPorts(const std::vector<std::string>& names) {
  std::vector<TPortInfo> ports;
  for (const std::string& name : names) {
    // Names are taken as given, so a name listed twice gives two entries.
    TPortInfo& port = ports.emplace_back();
    port.Name = name;
    port.Path = PortDevicePath(name);
  }
  return ports;
}

}  // namespace dtu
