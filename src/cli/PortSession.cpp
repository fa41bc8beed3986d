/*
 * Binds a module session to one typed port. LoadConfiguration fills settings, FastReplies and the
 * hardware sign from a Cfg.ini. SelectLine then resolves the port and fills the line options from
 * the command line, overriding the file's FastReplies. WriteConfiguration writes the session's
 * state back into an ini. OpenFailureText explains a failed open.
 */
#include "cli/PortSession.h"

#include <algorithm>
#include <vector>

#include "cli/FileChecks.h"
#include "cli/SystemNames.h"
#include "serial/PortDiscovery.h"
#include "vocab/ParameterTable.h"
#include "vocab/SettingsFile.h"

namespace dtu::cli {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  // Unlike the file-encoding trim, this one also strips carriage returns and line feeds from the
  // typed name.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The port as the window's port box shows a typed name: a listed port by its
// bare name, anything else as a device path. Empty: nothing can be selected.
std::string PortBoxName(std::string_view typed) {
  const std::string_view name = TrimBlanks(typed);
  if (name.empty()) return {};
  std::vector<std::string> listed;
  // A listed port is known by its name, or by its path when it has no name.
  for (const TPortInfo& port : DiscoverSerialPorts()) listed.push_back(port.Name.empty() ? port.Path : port.Name);
  const auto isListed = [&listed](std::string_view n) {
    return std::find(listed.begin(), listed.end(), n) != listed.end();
  };
  if (isListed(name)) return std::string(name);
  if (name.starts_with(DevicePrefix())) {
    const std::string_view bare = name.substr(DevicePrefix().size());
    // A prefixed name is shortened to its bare form only when the bare text is itself a listed
    // port and not a device path.
    if (!IsDevicePath(bare) && isListed(bare)) return std::string(bare);
  }
  // An unlisted name that is not a device path is turned into one by UnlistedPortPath.
  return IsDevicePath(name) ? std::string(name) : UnlistedPortPath(name);
}

TSessionOptions SessionOptions(const TCliOptions& options) {
  TSessionOptions session;
  session.ReplyTimeoutMs = options.ReplyTimeoutMs;
  session.GuardMs = options.GuardMs;
  // A lost device is waited for only when asked, and only in the steps that
  // can start over.
  session.ReconnectSeconds = options.Command == TCommand::Send ? 0 : options.ReconnectSeconds;
  session.RestartFirst = options.RestartFirst;
  return session;
}

}  // namespace

TPortSession::TPortSession(TEventLoop& loop, std::string port, const TCliOptions& options)
    : TModuleSession(loop, SessionOptions(options)), port_(std::move(port)), options_(options) {}

void TPortSession::LoadConfiguration(const TIniFile& ini) {
  Settings() = SettingsFromIni(ini);
  // A flag word like the boxes': any other text leaves the setting as it is.
  const std::string fastReplies = ini.ReadString("System", "FastReplies", "ON");
  if (fastReplies == "ON") Line().FastReplies = true;
  if (fastReplies == "OFF") Line().FastReplies = false;
  // A name of no family keeps the family there is.
  TModuleFamily& family = Family();
  // The current family's name is the default, so an absent key keeps the sign. A value above
  // HdKind3 is refused and changes nothing.
  const std::uint8_t sign = HdVerSignFromName(ini.ReadString("System", "HdVerSign", HdVerSignName(family.HardwareSign)));
  if (sign <= static_cast<std::uint8_t>(THdVerSign::HdKind3)) family.HardwareSign = static_cast<THdVerSign>(sign);
}

std::string TPortSession::SelectLine() {
  // A name ForeignPortName objects to is rejected before any port is listed or any line option is
  // set.
  if (std::string foreign = ForeignPortName(TrimBlanks(port_)); !foreign.empty()) return foreign;
  TLineOptions& line = Line();
  comName_ = PortBoxName(port_);
  // The port is stored even when empty, before the error below is returned.
  line.Port = comName_;
  // Over a configuration file's FastReplies.
  if (options_.StrictTiming) line.FastReplies = false;
  if (comName_.empty()) return "port '" + port_ + "' cannot be selected";
  // The baud text must match one of the offered items exactly. Only then is it converted to a
  // number.
  const auto baud = std::find(kBaudRateItems.begin(), kBaudRateItems.end(), options_.Line.Baud);
  if (baud == kBaudRateItems.end()) {
    std::string offered;
    for (std::string_view item : kBaudRateItems) {
      offered += ' ';
      offered += item;
    }
    return "baud rate " + options_.Line.Baud + " is not offered; choose one of" + offered;
  }
  line.Baud = static_cast<std::uint32_t>(std::stoul(std::string(*baud)));
  const std::string& parity = options_.Line.Parity;
  // Any parity other than ODD or EVEN means none. Any data bits other than "7" mean 8, and any
  // stop bits other than "2" mean 1.
  line.Parity = parity == "ODD" ? TParity::Odd : parity == "EVEN" ? TParity::Even : TParity::None;
  line.DataBits = options_.Line.Data == "7" ? TByteSize::_7 : TByteSize::_8;
  line.StopBits = options_.Line.Stop == "2" ? TStopBits::_2 : TStopBits::_1;
  return {};
}

void TPortSession::WriteConfiguration(TIniFile& ini) {
  TSystemKeys system;
  system.Sign = Family().HardwareSign;
  system.FastReplies = Line().FastReplies;
  WriteSystemKeys(system, Settings(), ini);
  // The options' own texts are written, not the parsed line values, and flow is always the first
  // item offered.
  WriteLineKeys({comName_, options_.Line.Baud, options_.Line.Parity, options_.Line.Data, options_.Line.Stop,
                 std::string(kPortFlowItems[0])},
                ini);
  WriteSettings(Settings(), ini);
}

std::string TPortSession::OpenFailureText() const {
  const std::string path = IsDevicePath(comName_) ? comName_ : UnlistedPortPath(comName_);
  // The dtuctl ports hint is added only when nothing exists at the port's path, not when an
  // existing port fails to open.
  return OpenFailure() + (IsMissingPort(path) ? " (see dtuctl ports)" : "");
}

}  // namespace dtu::cli
