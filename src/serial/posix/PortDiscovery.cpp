#include "serial/PortDiscovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "serial/PortList.h"

namespace dtu {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxAttribute = 256;
// A tty sits a few folders below its USB device; a walk that long has left it.
constexpr int kMaxWalkUp = 12;

// An attribute file's text on one line: the trailing line end dropped and
// control characters (a USB string descriptor may hold any) made harmless.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text(kMaxAttribute, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\0'))
    text.pop_back();
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The last part of a link's target ("ftdi_sio" for .../drivers/ftdi_sio).
std::string LinkName(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

// `p` with its links resolved as far as they exist, without a trailing separator.
fs::path Resolved(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  if (ec) r = p.lexically_normal();
  if (!r.has_filename() && r.has_parent_path()) r = r.parent_path();
  return r;
}

fs::path Normal(const fs::path& p) {
  fs::path r = p.lexically_normal();
  if (!r.has_filename() && r.has_parent_path() && r.parent_path() != r.root_path()) r = r.parent_path();
  return r;
}

// tty name -> its first by-id link, in natural order of the links.
using TByIdMap = std::map<std::string, std::string>;

TByIdMap ReadByIdLinks(const TDeviceRoots& roots) {
  std::vector<fs::path> links;
  std::error_code ec;
  for (fs::directory_iterator it(roots.ById, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type;
    if (it->is_symlink(type)) links.push_back(it->path());
  }
  std::sort(links.begin(), links.end(),
            [](const fs::path& a, const fs::path& b) { return NaturalLess(a.filename().string(), b.filename().string()); });
  const fs::path dev = Resolved(roots.Dev);
  TByIdMap map;
  for (const fs::path& link : links) {
    std::error_code unreadable;
    fs::path target = fs::read_symlink(link, unreadable);
    if (unreadable) continue;
    // Only the link itself is followed: the node it names is the tty.
    if (target.is_relative()) target = (link.parent_path() / target).lexically_normal();
    if (Resolved(target.parent_path()) != dev) continue;
    map.emplace(target.filename().string(), (Normal(roots.ById) / link.filename()).string());
  }
  return map;
}

// The tty name `path` leads to: the first node of roots.Dev on its chain of
// links that sysfs knows as a tty; empty when there is none.
std::string TtyOnTheWay(const fs::path& path, const TDeviceRoots& roots) {
  const fs::path dev = Resolved(roots.Dev);
  fs::path current = path;
  for (int hop = 0; hop < 16; ++hop) {
    if (Resolved(current.parent_path()) == dev && Exists(fs::path(roots.SysClassTty) / current.filename() / "device"))
      return current.filename().string();
    std::error_code ec;
    fs::path next = fs::read_symlink(current, ec);
    if (ec) break;
    current = next.is_relative() ? (current.parent_path() / next).lexically_normal() : next;
  }
  return {};
}

bool UdevIgnoresForModemManager(const TDeviceRoots& roots, const std::string& devNumber) {
  if (devNumber.empty() || roots.UdevData.empty()) return false;
  std::ifstream in(fs::path(roots.UdevData) / ("c" + devNumber));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "E:ID_MM_DEVICE_IGNORE=1") return true;
  }
  return false;
}

void ReadUsbAttributes(const fs::path& device, TPortInfo& info) {
  fs::path dir = device;
  for (int up = 0; up < kMaxWalkUp && dir.has_relative_path() && dir.filename() != "devices"; ++up) {
    if (info.Interface.empty() && Exists(dir / "bInterfaceNumber")) info.Interface = ReadAttribute(dir / "bInterfaceNumber");
    if (Exists(dir / "idVendor") && Exists(dir / "idProduct")) {
      info.VendorId = ReadAttribute(dir / "idVendor");
      info.ProductId = ReadAttribute(dir / "idProduct");
      info.Manufacturer = ReadAttribute(dir / "manufacturer");
      info.Product = ReadAttribute(dir / "product");
      info.SerialNumber = ReadAttribute(dir / "serial");
      return;
    }
    dir = dir.parent_path();
  }
  info.Interface.clear();  // an interface number means nothing without its device
}

TPortInfo DescribeTtyWith(const std::string& name, const TDeviceRoots& roots, const TByIdMap& byId) {
  TPortInfo info;
  info.Name = name;
  info.Path = (Normal(roots.Dev) / name).string();
  const fs::path tty = fs::path(roots.SysClassTty) / name;
  info.DevNumber = ReadAttribute(tty / "dev");
  if (const auto link = byId.find(name); link != byId.end()) info.ById = link->second;
  info.ModemManagerIgnores = UdevIgnoresForModemManager(roots, info.DevNumber);

  std::error_code ec;
  fs::path device = fs::canonical(tty / "device", ec);
  if (ec) return info;
  // Newer kernels put a port and a controller device of their own
  // ("serial-base") between the tty and the hardware: the hardware tells more.
  for (int up = 0; up < 2 && LinkName(device / "subsystem") == "serial-base" && device.has_relative_path(); ++up)
    device = device.parent_path();
  info.Driver = LinkName(device / "driver");
  info.Bus = LinkName(device / "subsystem");
  ReadUsbAttributes(device, info);
  return info;
}

bool IsCharDevice(const fs::path& p, bool followLink) {
  struct stat st {};
  const int r = followLink ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
  return r == 0 && S_ISCHR(st.st_mode);
}

// A port of the serial core with no UART behind it reports type 0.
bool HasNoUart(const std::filesystem::path& tty) {
  std::ifstream in(tty / "type");
  int type = -1;
  return in >> type && type == 0;
}

}  // namespace

std::vector<std::string> EnumSerialPorts(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path tty = it->path();
    // Virtual terminals, ptys and the console have no "device" link.
    std::error_code probe;
    if (!fs::exists(tty / "device", probe)) continue;
    if (HasNoUart(tty)) continue;
    names.push_back(tty.filename().string());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return names;
}

TPortInfo DescribeTty(const std::string& name, const TDeviceRoots& roots) {
  return DescribeTtyWith(name, roots, ReadByIdLinks(roots));
}

std::vector<TPortInfo> DiscoverSerialPorts(const TDeviceRoots& roots) {
  const TByIdMap byId = ReadByIdLinks(roots);
  std::vector<TPortInfo> ports;
  for (const std::string& name : EnumSerialPorts(roots.SysClassTty)) {
    struct stat st {};
    if (::lstat((fs::path(roots.Dev) / name).c_str(), &st) != 0) continue;
    ports.push_back(DescribeTtyWith(name, roots, byId));
  }
  return ports;
}

TPortInfo DescribePath(const std::string& path, const TDeviceRoots& roots) {
  const fs::path given(path);
  const fs::path target = Resolved(given);
  TPortInfo info;
  std::error_code ec;
  const bool isLink = fs::is_symlink(given, ec);
  if (const std::string name = TtyOnTheWay(given, roots); !name.empty()) info = DescribeTty(name, roots);
  info.Path = path;
  if (isLink) info.Target = target.string();
  if (Resolved(given.parent_path()) == Resolved(roots.ById) && isLink) info.ById = Normal(given).string();
  return info;
}

std::vector<TPortInfo> ListFolderDevices(const std::string& folder, const TDeviceRoots& roots) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    std::error_code type;
    if (IsCharDevice(entry, false) || (fs::is_symlink(entry, type) && IsCharDevice(entry, true)))
      names.push_back(entry.filename().string());
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  std::vector<TPortInfo> ports;
  for (const std::string& name : names) ports.push_back(DescribePath((Normal(folder) / name).string(), roots));
  return ports;
}

}  // namespace dtu
