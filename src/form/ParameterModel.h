#pragma once
// The module parameters that the window edits: AT name, the work modes in
// which the set script sends it, its wire form, the controls that hold it
// (the controls are the storage), and the value that applies when the
// configuration file has none.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vocab/Vocabulary.h"

namespace dtu {

class TFrm_Main;
class TCheckBox;
class TComboBox;
class TEdit;

// Where the set script sends a parameter.
enum class TParamScope : std::uint8_t {
  WorkMode,   // the mode itself
  NetUdc,     // network transparent and UDC mode
  Httpd,
  Sms,
  AllModes,   // the module's serial line
  Advanced,   // all modes, only while rzchckbxMore is ticked
  QueryOnly,  // read from the module, never set
};

enum class TWireForm : std::uint8_t {
  WorkMode,   // radio group; "NET", "HTTPD", "SMS", "UDC"
  OnOff,      // check box; "ON" ticked, "OFF" not
  Text,       // edit; the text as typed
  ItemText,   // list whose item text is the wire token
  ItemToken,  // list whose item index gives the token (ItemOfToken, TokenOfItem)
  CommaList,  // several controls joined by commas (UART, HTPSV)
  Socket,     // protocol list, address and port joined by commas
  HexData,    // hex digits on the wire; HexBox tells the form the control shows
  RegSlot,    // a slot of RegDataSlots
  Cloud,      // slot 3 and edtCloudPa joined by a comma
  Logged,     // the reply is only logged
};

struct TParameter {
  TCmd Cmd;
  TParamScope Scope;
  TWireForm Form;
  std::array<std::string_view, 5> Controls;  // control names in wire order; unused ones empty
  std::string_view Default;                  // applied when Cfg.ini has no entry
  int Slot = -1;                             // RegDataSlots index, or -1
  std::string_view HexBox = {};              // HexData: the box telling the shown form
};

// Every parameter, in the order of the window's groups.
std::span<const TParameter> ParameterModel();
// The row of `cmd`, or nullptr when it is no parameter (H, Z, VER, ...).
const TParameter* FindParameter(TCmd cmd);

// Window settings kept in Cfg.ini beside the parameters ("System" section).
struct TWindowSetting {
  std::string_view Key;
  std::string_view Control;
  std::string_view Default;
};
std::span<const TWindowSetting> WindowSettings();

// Lists whose wire token follows the item index: SOCKASL..SOCKDSL, REGSND,
// HEARTSND, REGTP. The item a token selects (exact comparison), or none.
// REGTP takes "MEID" and "IMEI" alike for item 1.
std::optional<int> ItemOfToken(TCmd cmd, std::string_view token);
// The token of an item, or empty text. REGTP item 1 gives "MEID"; the set
// script sends the name of IdentityCmd instead. REGSND item 2 gives "LINK&DATA".
std::string_view TokenOfItem(TCmd cmd, int item);

// The commands of socket 0..3 (A..D).
struct TSocketCmds {
  TCmd Enable, Socket, LinkType, TimeOut;
};
TSocketCmds SocketCmds(int index);
// The socket (0..3) that SOCKA..SOCKD, SOCKAEN.., SOCKASL.. or SOCKATO.. names; none for others.
std::optional<int> SocketIndexOf(TCmd cmd);

// The control of a parameter as the type its wire form implies; nullptr when
// the parameter has none of that type.
TCheckBox* OnOffBox(TFrm_Main& form, TCmd cmd);  // OnOff
TEdit* TextEdit(TFrm_Main& form, TCmd cmd);      // Text, HexData in an edit
TComboBox* ChoiceList(TFrm_Main& form, TCmd cmd);  // ItemText, ItemToken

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

// The default HTTP server: a host of the product's cloud service, port 80.
inline constexpr std::string_view kDefaultHttpHost = "dtu.talvik-cloud.com";
inline constexpr std::string_view kDefaultHttpPort = "80";
inline constexpr std::string_view kDefaultHttpServer = "dtu.talvik-cloud.com,80";  // the HTPSV value

}  // namespace dtu
