/*
 * Lists serial ports for `dtuctl ports`, either as an aligned text table or as JSON, or with
 * --watch prints each port present and then each change until stopped. RunPorts chooses the path.
 * A watch goes to WatchPorts, which drives a TPortWatcher from an event loop. Otherwise a given
 * folder is checked to be a directory and its devices are listed, or the system's ports are
 * discovered. PortJson and PortEventLine serve both the listing and the watch. Every name and
 * description from the file system or devices passes through EscapeForLine before it reaches a
 * text line.
 */
#include "cli/PortsCommand.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "cli/Dtuctl.h"
#include "cli/JsonText.h"
#include "cli/StopSignals.h"
#include "serial/PortDiscovery.h"
#include "serial/PortWatcher.h"
#include "support/ControlEscape.h"
#include "support/EventLoop.h"

namespace dtu::cli {

// The heading row is measured with the ports, so a column is never narrower than its heading: with
// one port "/dev/ttyUSB0" (12 characters) the path column is 12 wide and "PATH" gets 10 spaces.
std::string PortsTable(const std::vector<TPortInfo>& ports) {
  struct TRow {
    std::string path, byId, description;
  };
  std::vector<TRow> rows{{"PATH", "BY-ID", "DESCRIPTION"}};
  // Names come from the file system and descriptions from the devices: escaped.
  for (const TPortInfo& p : ports)
    rows.push_back({EscapeForLine(p.Path), p.ById.empty() ? "-" : EscapeForLine(p.ById), EscapeForLine(PortDescription(p))});
  std::size_t pathWidth = 0, byIdWidth = 0;
  for (const TRow& row : rows) {
    pathWidth = std::max(pathWidth, row.path.size());
    byIdWidth = std::max(byIdWidth, row.byId.size());
  }
  std::string text;
  for (const TRow& row : rows) {
    // The padding is the column width less this entry's length plus 2, so at least two spaces
    // always separate the columns.
    std::string line = row.path + std::string(pathWidth - row.path.size() + 2, ' ') + row.byId;
    // A row without a description ends at its BY-ID entry with no trailing spaces; the BY-ID
    // column itself is never empty because a missing one is shown as "-".
    if (!row.description.empty()) line += std::string(byIdWidth - row.byId.size() + 2, ' ') + row.description;
    text += line + '\n';
  }
  return text;
}

// The object has a fixed key order with every text field through JsonString; only
// modem_manager_ignores is a JSON boolean.
std::string PortJson(const TPortInfo& p) {
  const auto field = [](const char* name, const std::string& value) {
    return std::string(",\"") + name + "\":" + JsonString(value);
  };
  std::string json = "{\"path\":" + JsonString(p.Path);
  json += field("name", p.Name);
  json += field("by_id", p.ById);
  json += field("target", p.Target);
  json += field("description", PortDescription(p));
  json += field("driver", p.Driver);
  json += field("bus", p.Bus);
  json += field("dev", p.DevNumber);
  json += field("vendor_id", p.VendorId);
  json += field("product_id", p.ProductId);
  json += field("manufacturer", p.Manufacturer);
  json += field("product", p.Product);
  json += field("serial", p.SerialNumber);
  json += field("interface", p.Interface);
  json += std::string(",\"modem_manager_ignores\":") + (p.ModemManagerIgnores ? "true" : "false");
  return json + "}";
}

std::string PortEventLine(std::string_view event, const TPortInfo& port, bool json) {
  // The event name is placed between quotes as it stands, so it is meant to be one of the plain
  // words present, appeared, changed or gone.
  if (json) return "{\"event\":\"" + std::string(event) + "\",\"port\":" + PortJson(port) + "}";
  std::string line = std::string(event) + "  " + EscapeForLine(port.Path);
  // A port that is gone is named by its path alone; by-id and description are left off even when
  // known.
  if (event == "gone") return line;
  if (!port.ById.empty()) line += "  " + EscapeForLine(port.ById);
  if (const std::string description = PortDescription(port); !description.empty())
    line += "  " + EscapeForLine(description);
  return line;
}

namespace {

std::string_view EventName(TPortChange change) {
  switch (change) {
    case TPortChange::Appeared: return "appeared";
    case TPortChange::Gone: return "gone";
    case TPortChange::Changed: return "changed";
  }
  // Reached only for a value outside the three enumerators; the line then starts with an empty
  // event name.
  return {};
}

// Until Ctrl+C: each port present, then each change as it is seen.
int WatchPorts(const TCliOptions& options, std::ostream& out, std::ostream& err) {
  TEventLoop loop;
  // Through the loop's queue: a stop asked for before the loop runs (right
  // after the present ports were printed) is then still there when it does.
  const TStopSignals stop([&loop] { loop.Post([&loop] { loop.Quit(); }); });  // before the watcher's thread
  TWatchSetup setup;
  setup.Folder = options.Folder;
  TPortWatcher watcher(loop, setup);
  // A watcher that cannot start ends the command with the usage status and the watcher's own
  // message.
  if (!watcher.Start()) {
    err << "dtuctl: " << watcher.Error() << '\n';
    return kExitUsage;
  }
  // The present ports are printed and flushed before OnChange is set and before the loop runs, so
  // a reader of a pipe sees them at once and ahead of any change.
  for (const TPortInfo& port : watcher.Ports()) out << PortEventLine("present", port, options.Json) << '\n';
  out << std::flush;
  // The handlers capture out, err, options and lost by reference; this is sound only because the
  // loop that calls them runs and ends inside this function.
  watcher.OnChange = [&](const std::vector<TPortEvent>& changes) {
    for (const TPortEvent& change : changes) out << PortEventLine(EventName(change.Change), change.Port, options.Json) << '\n';
    out << std::flush;
  };
  // Never on, watching nothing.
  bool lost = false;
  // Losing the watch reports why, marks the run failed and ends the loop; the return value below
  // is chosen from this flag.
  watcher.OnLost = [&](const std::string& why) {
    err << "dtuctl: " << EscapeForLine(why) << "; stopping\n";
    lost = true;
    loop.Quit();
  };
  // Blocks until Quit comes from a stop signal, through the posted task, or from OnLost.
  loop.Run();
  return lost ? kExitModuleFailed : kExitDone;
}

}  // namespace

int RunPorts(const TCliOptions& options, std::ostream& out, std::ostream& err) {
  // The watcher receives the folder through its setup, so the directory check below applies only
  // to a one-time listing.
  if (options.Watch) return WatchPorts(options, out, err);
  if (!options.Folder.empty()) {
    std::error_code ec;
    // The name is UTF-8 on every system (Windows would read a plain string in its ANSI code page).
    const std::u8string folder(options.Folder.begin(), options.Folder.end());
    // The error_code overload does not throw; a folder that cannot be examined is reported as not
    // a folder.
    if (!std::filesystem::is_directory(std::filesystem::path(folder), ec)) {
      err << "dtuctl: " << options.Folder << " is not a folder\n";
      return kExitUsage;
    }
  }
  const std::vector<TPortInfo> ports = options.Folder.empty() ? DiscoverSerialPorts() : ListFolderDevices(options.Folder);
  if (options.Json) {
    out << "{\"ports\":[";
    // A comma goes before every entry but the first, so an empty list prints {"ports":[]}.
    for (std::size_t i = 0; i < ports.size(); ++i) out << (i ? "," : "") << PortJson(ports[i]);
    out << "]}\n";
  } else {
    out << PortsTable(ports);
  }
  out << std::flush;
  return kExitDone;
}

}  // namespace dtu::cli
