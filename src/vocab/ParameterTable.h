#pragma once
// The module's parameters, described once: the command, where Cfg.ini keeps
// it, the work modes and group whose set script sends it (and the parameter
// whose value it waits on), its wire form, the value that applies when the
// file has none, whether the query script reads it, whether it is secret,
// and the window controls that show it. The set script, the query script,
// the reply store, Cfg.ini and the checks of a configuration all read this
// table.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vocab/Vocabulary.h"

namespace dtu {

// The work modes, as bits; a row's modes are the ones whose set script sends it.
enum TModeBits : std::uint8_t {
  kModeNet = 1,
  kModeHttpd = 2,
  kModeSms = 4,
  kModeUdc = 8,
  kModesNetUdc = kModeNet | kModeUdc,
  kModesAll = kModeNet | kModeHttpd | kModeSms | kModeUdc,
};

enum class TParamGroup : std::uint8_t {
  Basic,     // always sent in its modes
  Advanced,  // sent only while the advanced parameters are shown
  ReadOnly,  // read from the module, never set
};

enum class TWireForm : std::uint8_t {
  WorkMode,   // "NET", "HTTPD", "SMS", "UDC"; the window's radio group
  OnOff,      // "ON" / "OFF"; a check box
  Text,       // the text as typed; an edit
  ItemText,   // the item's own text (ASCII case ignored); a list
  ItemToken,  // the item's token (TokenOfItem); a list
  Uart,       // rate, data bits, stop bits, parity, flow control: five lists
  HostPort,   // host and port; two edits
  Socket,     // protocol, address, port; a list and two edits
  HexData,    // hex digits on the wire; text while its hex flag is off
  RegSlot,    // a slot of the registration data list
  Cloud,      // the cloud device number (slot 3) and code, comma-joined
  Logged,     // the reply is only logged
};

// A row is sent only while another parameter holds a value.
struct TParamNeed {
  std::optional<TCmd> Cmd;
  std::string_view Value;
};

struct TParameter {
  TCmd Cmd;
  std::string_view Section;                  // Cfg.ini section; empty: not kept there
  std::uint8_t Modes;                        // TModeBits
  TParamGroup Group;
  TWireForm Form;
  std::string_view Default;                  // Cfg.ini's value when the file has none
  TParamNeed Need = {};                      // sent only while this holds
  std::array<std::string_view, 5> Controls = {};  // the window's controls, in wire order
  int Slot = -1;                             // RegSlot, Cloud: the registration data slot
  std::string_view HexFlag = {};             // HexData: the Cfg.ini "System" key of its hex box
  bool Secret = false;                       // never shown, logged or recorded in the clear
};

// Every parameter, in the set script's order; the rows read only from the
// module come last.
std::span<const TParameter> ParameterTable();
// The row of `cmd`, or nullptr when it is no parameter (H, Z, VER, ...).
const TParameter* FindParameter(TCmd cmd);

// True when `name` (ASCII case ignored) is a secret parameter's command.
bool IsSecret(std::string_view name);

// The parameters Cfg.ini keeps, in the file's order: the loader applies and
// the saver writes them in this order.
std::span<const TCmd> FileOrder();

// The query script after the version query. `IdentityPlaceholder` stands
// for the family's identity query (MEID or IMEI).
inline constexpr TCmd kIdentityPlaceholder = TCmd::IMEI;
std::span<const TCmd> QueryOrder();

// Window settings Cfg.ini keeps beside the parameters ("System" section).
struct TWindowSetting {
  std::string_view Key;
  std::string_view Control;
  std::string_view Default;
};
std::span<const TWindowSetting> WindowSettings();
inline constexpr std::string_view kHeartHexKey = "HeartDtHex";
inline constexpr std::string_view kRegHexKey = "RegDtHex";
inline constexpr std::string_view kShowMoreKey = "ShowMore";

// Lists whose wire token follows the item index: the socket link types,
// REGSND, HEARTSND, REGTP. The item a token selects (exact comparison), or
// none. REGTP takes "MEID" and "IMEI" alike for item 1; REGSND reads only
// the two items the window offers.
std::optional<int> ItemOfToken(TCmd cmd, std::string_view token);
// The token of an item, or empty text. REGTP item 1 gives "MEID"; the set
// script sends the name of the family's identity command instead.
std::string_view TokenOfItem(TCmd cmd, int item);
// The registration type's item whose set script names the identity command.
inline constexpr int kIdentityType = 1;

// The fixed items of an ItemText list, and of the UART's five lists.
std::span<const std::string_view> ItemsOf(TCmd cmd);
std::span<const std::string_view> UartFieldItems(int field);

// The commands of socket 0..3 (A..D).
struct TSocketCmds {
  TCmd Enable, Socket, LinkType, TimeOut;
};
TSocketCmds SocketCmds(int index);
// The socket (0..3) whose Socket command `cmd` is; none for others.
std::optional<int> SocketOf(TCmd cmd);

// Items of the lists with fixed texts.
inline constexpr std::array<std::string_view, 13> kBaudRateItems = {
    "1200", "2400", "4800", "9600", "14400", "19200", "28800",
    "33600", "38400", "57600", "115200", "230400", "460800"};
inline constexpr std::array<std::string_view, 2> kProtocolItems = {"TCP", "UDP"};
inline constexpr std::array<std::string_view, 2> kHttpMethodItems = {"GET", "POST"};
inline constexpr std::array<std::string_view, 2> kDataBitsItems = {"7", "8"};
inline constexpr std::array<std::string_view, 2> kStopBitsItems = {"1", "2"};
inline constexpr std::array<std::string_view, 3> kParityItems = {"NONE", "ODD", "EVEN"};
inline constexpr std::array<std::string_view, 2> kModuleFlowItems = {"NFC", "RS485"};
inline constexpr std::array<std::string_view, 2> kPortFlowItems = {"NONE", "CRTS"};
// The module takes no other flow control than this from the tool.
inline constexpr std::string_view kSentFlow = "NFC";

// The default HTTP server: a host of the product's cloud service, port 80.
inline constexpr std::string_view kDefaultHttpHost = "dtu.talvik-cloud.com";
inline constexpr std::string_view kDefaultHttpPort = "80";

}  // namespace dtu
