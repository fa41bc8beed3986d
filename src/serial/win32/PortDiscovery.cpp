/*
 * Lists COM ports from the registry's SERIALCOMM map, sorted with NaturalLess and without
 * duplicates. SetupAPI is then asked once about every present device of the Ports and Modem
 * classes, and its details are kept in a map keyed by upper-case COM name. Described joins a name
 * with its entry and fills in the name and device path. A port that SetupAPI does not know keeps
 * default fields. DescribePath accepts either form of a name, and folders hold no devices here.
 */
#include "serial/PortDiscovery.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "serial/PortDevice.h"
#include "serial/PortList.h"
#include "serial/win32/Win32.h"

// SetupAPI's class GUIDs, defined here rather than taken from a library.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

namespace dtu {
namespace {

// ASCII only, so the locale plays no part and bytes above 127 of UTF-8 text stay untouched.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Control characters (a USB string descriptor may hold any) made harmless.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

// A text property of a device; empty when it has none. A list (REG_MULTI_SZ)
// gives its entries joined by '\n'.
std::string DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD type = 0;
  DWORD size = 0;
  // This first call, with no buffer, is only for the size and type; its failure for lack of room
  // is expected.
  SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &size);
  if (size == 0 || (type != REG_SZ && type != REG_MULTI_SZ)) return {};
  // The extra wchar_t gives room for a terminator when the stored value lacks one.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(value.data()),
                                         size, nullptr))
    return {};
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  std::replace(value.begin(), value.end(), L'\0', L'\n');
  return Narrow(value);
}

// The COM name the device's driver key gives it ("PortName").
std::string DevicePortName(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[256] = {};
  // One wchar_t is held back so the buffer stays terminated even if the stored value is not.
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS r = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return {};
  return Narrow(name);
}

std::string InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
  wchar_t id[512] = {};
  // Asking for 511 keeps the last element zero.
  if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr)) return {};
  return Narrow(id);
}

// The four hex digits after "VID_" or "PID_" in a hardware id
// ("USB\VID_0403&PID_6001&REV_0600"), in lower case as Linux shows them.
std::string IdAfter(const std::string& ids, const std::string& tag) {
  const std::string upper = Upper(ids);
  const std::size_t at = upper.find(tag);
  // Four characters must follow the tag, so "VID_04" at the end of the text gives an empty id.
  if (at == std::string::npos || at + tag.size() + 4 > upper.size()) return {};
  const std::string digits = upper.substr(at + tag.size(), 4);
  // For "USB\VID_0403&PID_6001" and "PID_" the digits are "6001", which are kept; "PID_60G1" gives
  // an empty id.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return {};
  return Lower(digits);
}

// "USB Serial Port (COM5)" without its " (COM5)".
std::string WithoutPortName(std::string friendly, const std::string& name) {
  const std::string tail = " (" + name + ")";
  // Compared without regard to case, and only when the name is strictly longer, so the whole name
  // never becomes empty; "USB Serial Port (COM5)" with "COM5" gives "USB Serial Port".
  if (friendly.size() > tail.size() && Upper(friendly.substr(friendly.size() - tail.size())) == Upper(tail))
    friendly.resize(friendly.size() - tail.size());
  return friendly;
}

// What SetupAPI tells about the present ports and modems, by COM name (upper case).
std::map<std::string, TPortInfo> DescribedBySetupApi() {
  std::map<std::string, TPortInfo> found;
  // Ports come first; a COM name that a modem device also reports keeps the Ports entry, because
  // emplace leaves an existing key alone.
  for (const GUID* cls : {&GUID_DEVCLASS_PORTS, &GUID_DEVCLASS_MODEM}) {
    HDEVINFO set = SetupDiGetClassDevsW(cls, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) continue;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // Enumeration stops at the first index SetupAPI no longer fills.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
      const std::string name = DevicePortName(set, device);
      // Devices in these classes without a PortName value are not serial ports by name and are
      // left out.
      if (name.empty()) continue;
      TPortInfo info;
      info.Name = name;
      info.Driver = OneLine(DeviceProperty(set, device, SPDRP_SERVICE));
      // The enumerator name is lower-cased, so "USB" becomes "usb".
      info.Bus = Lower(OneLine(DeviceProperty(set, device, SPDRP_ENUMERATOR_NAME)));
      const std::string hardwareIds = DeviceProperty(set, device, SPDRP_HARDWAREID);
      info.VendorId = IdAfter(hardwareIds, "VID_");
      info.ProductId = IdAfter(hardwareIds, "PID_");
      // Manufacturer, product and serial number are read only for devices IsUsb accepts.
      if (info.IsUsb()) {
        info.Manufacturer = OneLine(DeviceProperty(set, device, SPDRP_MFG));
        std::string product = DeviceProperty(set, device, SPDRP_FRIENDLYNAME);
        // Falls back to the device description when no friendly name is set.
        if (product.empty()) product = DeviceProperty(set, device, SPDRP_DEVICEDESC);
        info.Product = OneLine(WithoutPortName(product, name));
        // "USB\VID_0403&PID_6001\A50285BI": the last part is the adapter's
        // serial number unless the system made one up (it holds '&' then).
        const std::string instance = InstanceId(set, device);
        const std::size_t slash = instance.rfind('\\');
        if (Upper(instance).starts_with("USB\\") && slash != std::string::npos &&
            instance.find('&', slash) == std::string::npos)
          info.SerialNumber = OneLine(instance.substr(slash + 1));
      }
      // An upper-case key lets Described match "com5" and "COM5" alike.
      found.emplace(Upper(name), std::move(info));
    }
    // Each class's device set is destroyed after use, even when it held no ports.
    SetupDiDestroyDeviceInfoList(set);
  }
  return found;
}

TPortInfo Described(const std::string& name, const std::map<std::string, TPortInfo>& details) {
  TPortInfo info;
  // Without a SetupAPI entry the port still gets its name and path, with the other fields left at
  // their defaults.
  if (const auto it = details.find(Upper(name)); it != details.end()) info = it->second;
  info.Name = name;
  info.Path = PortDevicePath(name);
  return info;
}

}  // namespace

std::vector<std::string> EnumSerialPorts(const std::string&) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  // Without the SERIALCOMM key there are no ports and the list is empty.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return names;
  for (DWORD i = 0;; ++i) {
    wchar_t valueName[256];
    // The value name's size counts characters, while the data size below counts bytes.
    DWORD valueNameSize = 256;
    wchar_t data[256] = {};
    // One wchar_t is held back so the data stays terminated.
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS r = RegEnumValueW(key, i, valueName, &valueNameSize, nullptr, &type,
                                    reinterpret_cast<BYTE*>(data), &dataSize);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_SZ) continue;  // a name too long for a COM port, or no text
    const std::string name = Narrow(data);
    if (!name.empty()) names.push_back(name);
  }
  RegCloseKey(key);
  // Sorting brings identical names together, which std::unique needs to remove the repeats.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<TPortInfo> DiscoverSerialPorts(const TDeviceRoots&) {
  const std::vector<std::string> names = EnumSerialPorts();
  std::vector<TPortInfo> ports;
  // With no ports, the SetupAPI scan is skipped.
  if (names.empty()) return ports;
  // One scan serves all names, rather than one scan per port.
  const std::map<std::string, TPortInfo> details = DescribedBySetupApi();
  for (const std::string& name : names) ports.push_back(Described(name, details));
  return ports;
}

// Each call runs a full SetupAPI scan of both device classes.
TPortInfo DescribeTty(const std::string& name, const TDeviceRoots&) { return Described(name, DescribedBySetupApi()); }

TPortInfo DescribePath(const std::string& path, const TDeviceRoots& roots) {
  // \\.\COM5 and COM5 name the same port.
  const std::size_t slash = path.rfind('\\');
  // "\\.\COM5" gives "COM5", and a plain "COM5" is kept as it is.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  TPortInfo info;
  const std::vector<std::string> names = EnumSerialPorts();
  // Only a name present in SERIALCOMM, matched without regard to case, is described; any other
  // name gets only its Path.
  if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Upper(n) == Upper(name); }))
    info = DescribeTty(name, roots);
  // The path is kept as the caller gave it, not rebuilt from the name.
  info.Path = path;
  return info;
}

// Folders are not searched on Windows, so the result is always empty.
std::vector<TPortInfo> ListFolderDevices(const std::string&, const TDeviceRoots&) { return {}; }

}  // namespace dtu
