/*
 * Applies incoming values to TSettings by each row's wire form, and builds the set and query
 * scripts from the parameter table. StoreValue turns a value into what the window's control would
 * hold and runs the couplings (FixForUdc for UDC mode, KeepUdpLong for UDP sockets); StoreReply
 * wraps it for module replies. LeftOut decides, through reasons tested in a fixed order, whether a
 * row is sent, and SetScript emits every sent row in table order in WireValue's form.
 */
#include "vocab/SettingsStore.h"

#include "support/TextHelpers.h"

namespace dtu {
namespace {

constexpr int kSockets = 4;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string Joined(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ',';
    text += fields[i];
  }
  return text;
}

// The item equal to `value` with ASCII case ignored, or empty text.
std::string MatchingItem(std::span<const std::string_view> items, std::string_view value) {
  // The list's own spelling is returned, so "udp" is held as "UDP"; an unknown value gives empty
  // text, which for a list means no selection.
  for (std::string_view item : items)
    if (SameTextAscii(item, value)) return std::string(item);
  return {};
}

// NET and HTTPD must match exactly, while SMS and UDC need only appear inside the value, SMS
// tested first: "xSMSxUDC" gives "SMS", "net" gives "".
std::string_view WorkModeOf(std::string_view value) {
  if (value == "NET") return "NET";
  if (value == "HTTPD") return "HTTPD";
  if (Contains(value, "SMS")) return "SMS";
  if (Contains(value, "UDC")) return "UDC";
  return {};
}

void StoreToken(TSettings& settings, TCmd cmd, std::string_view value) {
  // Holds the item's canonical token, so REGTP's "IMEI" is held as "MEID"; a token of no item
  // leaves the held value unchanged.
  if (const auto item = ItemOfToken(cmd, value)) settings[cmd] = std::string(TokenOfItem(cmd, *item));
}

// UDC mode: registration on and sent at connection, heartbeat on over the
// network, long connections only, no socket index.
void FixForUdc(TSettings& settings) {
  using enum TCmd;
  settings[REGEN] = "ON";
  StoreToken(settings, REGSND, "LINK");
  settings[HEARTEN] = "ON";
  StoreToken(settings, HEARTSND, "NET");
  for (int i = 0; i < kSockets; ++i) StoreToken(settings, SocketCmds(i).LinkType, "LONG");
  settings[SOCKIND] = "OFF";
}

std::uint8_t ModeBit(std::string_view mode) {
  if (mode == "NET") return kModeNet;
  if (mode == "HTTPD") return kModeHttpd;
  if (mode == "SMS") return kModeSms;
  if (mode == "UDC") return kModeUdc;
  // No mode or an unknown mode gives 0, which leaves out every row not marked for all modes.
  return 0;
}

TLeftOut LeftOut(const TSettings& settings, const TParameter& row, std::uint8_t mode) {
  using enum TLeftOutBy;
  // The reasons are tested in this order, and the first that applies is the one reported.
  if (row.Group == TParamGroup::ReadOnly) return {ReadOnly};
  if (row.Group == TParamGroup::Advanced && !settings.ShowMore) return {ShowMore};
  if (row.Modes != kModesAll && (row.Modes & mode) == 0) return {WorkMode};
  if ((row.Form == TWireForm::ItemToken || row.Form == TWireForm::WorkMode) && settings[row.Cmd].empty())
    return {NoItem};  // no selection: no line
  if (!row.Need.Cmd) return {};
  const TParameter* need = FindParameter(*row.Need.Cmd);
  if (need == nullptr) return {Need, *row.Need.Cmd};
  // A needed parameter whose own row is left out passes its reason on; an empty selection there is
  // reported as Need, with that parameter as Cause.
  if (const TLeftOut upstream = LeftOut(settings, *need, mode); upstream.By != Nothing)
    return upstream.By == NoItem ? TLeftOut{Need, need->Cmd} : upstream;
  // The comparison is exact and case-sensitive: a row waiting on "ON" stays out while its
  // parameter holds "OFF" or "on".
  if (settings[*row.Need.Cmd] != row.Need.Value) return {Need, need->Cmd};
  return {};
}

bool Sent(const TSettings& settings, const TParameter& row, std::uint8_t mode) {
  return LeftOut(settings, row, mode).By == TLeftOutBy::Nothing;
}

std::string WireValue(const TSettings& settings, const TParameter& row, const TModuleFamily& family) {
  const std::string& value = settings[row.Cmd];
  // Hex data held as plain text is turned into its hex form here, so the module gets hex either
  // way.
  if (row.Form == TWireForm::HexData && !settings.HexFlag(row.HexFlag)) return TextToHex(value, "");
  if (row.Cmd == TCmd::REGTP && ItemOfToken(row.Cmd, value) == kIdentityType)
    return std::string(CmdName(family.IdentityCmd));
  return value;
}

}  // namespace

TLeftOut WhyLeftOut(const TSettings& settings, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr) return {TLeftOutBy::ReadOnly};
  return LeftOut(settings, *row, ModeBit(settings[TCmd::WKMOD]));
}

std::string WireValueOf(const TSettings& settings, TCmd cmd, const TModuleFamily& family) {
  const TParameter* row = FindParameter(cmd);
  return row == nullptr ? std::string() : WireValue(settings, *row, family);
}

TSettings StartSettings() {
  TSettings settings;
  for (const TParameter& row : ParameterTable()) {
    switch (row.Form) {
      // Composite forms start in their comma-separated shape, a socket as TCP with empty address
      // and port; Logged rows stay empty.
      case TWireForm::Socket: settings[row.Cmd] = "TCP,,"; break;
      case TWireForm::Cloud: settings[row.Cmd] = ","; break;
      case TWireForm::Logged: break;
      default: settings[row.Cmd] = std::string(row.Default); break;
    }
  }
  return settings;
}

void StoreValue(TSettings& settings, TCmd cmd, std::string_view value) {
  const TParameter* row = FindParameter(cmd);
  if (row == nullptr) return;
  std::string& held = settings[cmd];
  switch (row->Form) {
    case TWireForm::WorkMode:
      held = std::string(WorkModeOf(value));
      if (held == "UDC") FixForUdc(settings);
      return;
    case TWireForm::OnOff:
      if (value == "ON" || value == "OFF") held = std::string(value);
      return;
    case TWireForm::ItemText: held = MatchingItem(ItemsOf(cmd), value); return;
    case TWireForm::ItemToken: StoreToken(settings, cmd, value); return;
    case TWireForm::Uart: {
      std::vector<std::string> fields = SplitCommaText(value);
      // Only a five-field value is taken; otherwise the held value stays. E.g.
      // "9600,8,1,none,RS485" is held as "9600,8,1,NONE,NFC": each of the first four fields takes
      // its list's spelling (empty when unmatched), and the flow field is always kSentFlow.
      if (fields.size() != 5) return;
      for (int i = 0; i < 4; ++i) fields[i] = MatchingItem(UartFieldItems(i), fields[i]);
      fields[4] = std::string(kSentFlow);
      held = Joined(fields);
      return;
    }
    case TWireForm::HostPort:
    case TWireForm::Cloud: {
      const std::vector<std::string> fields = SplitCommaText(value);
      if (fields.size() == 2) held = Joined(fields);
      return;
    }
    case TWireForm::Socket: {
      std::vector<std::string> fields = SplitCommaText(value);
      if (fields.size() != 3) return;
      // E.g. "udp,host,5000" is held as "UDP,host,5000", and that socket's link type is then
      // forced to LONG.
      fields[0] = MatchingItem(kProtocolItems, fields[0]);
      held = Joined(fields);
      if (const auto socket = SocketOf(cmd)) KeepUdpLong(settings, *socket);
      return;
    }
    case TWireForm::Text:
    case TWireForm::HexData:
    case TWireForm::RegSlot:
    case TWireForm::Logged: held = std::string(value); return;
  }
}

void StoreReply(TSettings& settings, TCmd cmd, std::string_view value) {
  const TParameter* row = FindParameter(cmd);
  // The flag is set before storing because a reply carries hex digits; it stays set afterwards.
  if (row != nullptr && row->Form == TWireForm::HexData) settings.HexFlag(row->HexFlag) = true;
  StoreValue(settings, cmd, value);
}

void KeepUdpLong(TSettings& settings, int socket) {
  const TSocketCmds cmds = SocketCmds(socket);
  // The prefix test is case-sensitive; StoreValue has already given the protocol its list spelling
  // "UDP".
  if (settings[cmds.Socket].starts_with("UDP,")) StoreToken(settings, cmds.LinkType, "LONG");
}

std::vector<TSetLine> SetScript(const TSettings& settings, const TModuleFamily& family) {
  const std::uint8_t mode = ModeBit(settings[TCmd::WKMOD]);
  std::vector<TSetLine> script;
  for (const TParameter& row : ParameterTable())
    if (Sent(settings, row, mode)) script.push_back({row.Cmd, WireValue(settings, row, family)});
  return script;
}

const TSetLine* LineWithBreak(const std::vector<TSetLine>& script) {
  // The pointer refers into `script` and is valid only while that vector is unchanged.
  for (const TSetLine& line : script)
    if (line.Value.find_first_of("\r\n") != std::string::npos) return &line;
  return nullptr;
}

std::vector<TCmd> QueryScript(TCmd identityCmd) {
  std::vector<TCmd> script;
  for (TCmd cmd : QueryOrder()) script.push_back(cmd == kIdentityPlaceholder ? identityCmd : cmd);
  return script;
}

}  // namespace dtu
