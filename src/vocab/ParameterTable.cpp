/*
 * Holds the constant table of module parameters, the orders and token lists built on it, and the
 * lookups over them. Each row ties a command to its group, wire form, default value, the condition
 * that enables it and its window controls. FindParameter and IsSecret read rows, while FileOrder
 * and QueryOrder give two different sequences of commands. List parameters turn window item
 * indices into wire tokens and back through TokensOf, and the UART and socket helpers group
 * related commands by index.
 */
#include "vocab/ParameterTable.h"

namespace dtu {
namespace {

using enum TCmd;
using G = TParamGroup;
using W = TWireForm;

// Short aliases for the mode masks so each row fits on one line; kNone (0) appears only on the
// read-only rows.
constexpr std::uint8_t kNet = kModeNet, kUdc = kModeUdc, kNetUdc = kModesNetUdc, kAll = kModesAll;
constexpr std::uint8_t kHttpd = kModeHttpd, kSms = kModeSms, kNone = 0;

// A need on `cmd` having the value "ON": SOCKA, SOCKASL and SOCKATO hang on SOCKAEN this way,
// while REGID, CLOUD and REGDT instead need a given REGTP token.
constexpr TParamNeed On(TCmd cmd) { return {cmd, "ON"}; }

// FindParameter returns the first row with a command, so a command must not get two rows; MEID and
// IMEI share the control cbbRegDt and the number 1 that follows it.
constexpr TParameter kParameters[] = {
    {WKMOD, "WKMOD", kAll, G::Basic, W::WorkMode, "NET", {}, {"rbNetTran", "rbHttpd", "rbSmsTran", "rbUdc"}},

    // Sockets. An empty socket value changes nothing: the window starts on TCP
    // with address and port empty.
    {SOCKAEN, "Socket", kNetUdc, G::Basic, W::OnOff, "ON", {}, {"rzchckbxSktA"}},
    {SOCKA, "Socket", kNetUdc, G::Basic, W::Socket, "", On(SOCKAEN), {"cbbProtocolA", "edtAddrA", "edtPortA"}},
    {SOCKASL, "Socket", kNetUdc, G::Basic, W::ItemToken, "LONG", On(SOCKAEN), {"cbbASL"}},
    {SOCKATO, "Socket", kNetUdc, G::Basic, W::Text, "5", On(SOCKAEN), {"edtSockATo"}},
    {SOCKBEN, "Socket", kNetUdc, G::Basic, W::OnOff, "OFF", {}, {"rzchckbxSktB"}},
    {SOCKB, "Socket", kNetUdc, G::Basic, W::Socket, "", On(SOCKBEN), {"cbbProtocolB", "edtAddrB", "edtPortB"}},
    {SOCKBSL, "Socket", kNetUdc, G::Basic, W::ItemToken, "LONG", On(SOCKBEN), {"cbbBSL"}},
    {SOCKBTO, "Socket", kNetUdc, G::Basic, W::Text, "5", On(SOCKBEN), {"edtSockBTo"}},
    {SOCKCEN, "Socket", kNetUdc, G::Basic, W::OnOff, "OFF", {}, {"rzchckbxSktC"}},
    {SOCKC, "Socket", kNetUdc, G::Basic, W::Socket, "", On(SOCKCEN), {"cbbProtocolC", "edtAddrC", "edtPortC"}},
    {SOCKCSL, "Socket", kNetUdc, G::Basic, W::ItemToken, "LONG", On(SOCKCEN), {"cbbCSL"}},
    {SOCKCTO, "Socket", kNetUdc, G::Basic, W::Text, "5", On(SOCKCEN), {"edtSockCTo"}},
    {SOCKDEN, "Socket", kNetUdc, G::Basic, W::OnOff, "OFF", {}, {"rzchckbxSktD"}},
    {SOCKD, "Socket", kNetUdc, G::Basic, W::Socket, "", On(SOCKDEN), {"cbbProtocolD", "edtAddrD", "edtPortD"}},
    {SOCKDSL, "Socket", kNetUdc, G::Basic, W::ItemToken, "LONG", On(SOCKDEN), {"cbbDSL"}},
    {SOCKDTO, "Socket", kNetUdc, G::Basic, W::Text, "5", On(SOCKDEN), {"edtSockDTo"}},

    // Heartbeat.
    {HEARTEN, "Heart", kNetUdc, G::Basic, W::OnOff, "ON", {}, {"rzchckbxHeartEn"}},
    {HEARTTM, "Heart", kNetUdc, G::Basic, W::Text, "30", On(HEARTEN), {"edtHeartTm"}},
    {HEARTDT, "Heart", kNetUdc, G::Basic, W::HexData, "", On(HEARTEN), {"edtHeartDt"}, -1, kHeartHexKey},
    {HEARTSND, "Heart", kNetUdc, G::Basic, W::ItemToken, "NET", On(HEARTEN), {"cbbHeartSnd"}},

    // Registration packet: the UDC identity in UDC mode, else the type and its data.
    {REGEN, "Reg", kNetUdc, G::Basic, W::OnOff, "OFF", {}, {"rzchckbxRegEn"}},
    {REGSND, "Reg", kNetUdc, G::Basic, W::ItemToken, "LINK", On(REGEN), {"cbbRegSnd"}},
    {ID, "", kUdc, G::Basic, W::Text, "", On(REGEN), {"edtUdcId"}},
    {REGTP, "Reg", kNet, G::Basic, W::ItemToken, "USER", On(REGEN), {"cbbRegTp"}},
    {REGID, "Reg", kNet, G::Basic, W::RegSlot, "1111", {REGTP, "D2DID"}, {"cbbRegDt"}, 2},
    {CLOUD, "", kNet, G::Basic, W::Cloud, "", {REGTP, "CLOUD"}, {"cbbRegDt", "edtCloudPa"}, 3},
    {REGDT, "Reg", kNet, G::Basic, W::HexData, "", {REGTP, "USER"}, {"cbbRegDt"}, 4, kRegHexKey},
    {SOCKIND, "Socket", kNetUdc, G::Basic, W::OnOff, "OFF", {}, {"rzchckbxSOCKIND"}},

    // HTTP client.
    {HTPTP, "HTTPD", kHttpd, G::Basic, W::ItemText, "POST", {}, {"cbbHTPTP"}},
    {HTPURL, "HTTPD", kHttpd, G::Basic, W::Text, "", {}, {"edtHTPURL"}},
    {HTPSV, "HTTPD", kHttpd, G::Basic, W::HostPort, "dtu.talvik-cloud.com,80", {}, {"edtHTPSVIP", "edtHTPSVPort"}},
    {HTPTO, "HTTPD", kHttpd, G::Basic, W::Text, "10", {}, {"edtHtpTo"}},
    {HTPHD, "HTTPD", kHttpd, G::Basic, W::Text, "", {}, {"edtHTPHD"}},
    {HTPFLT, "HTTPD", kHttpd, G::Basic, W::OnOff, "ON", {}, {"rzchckbxHtpFlt"}},

    // SMS transparent transfer.
    {DSTNUM, "SMS", kSms, G::Basic, W::Text, "10086", {}, {"edtDSTNUM"}},
    {SMSFLT, "SMS", kSms, G::Basic, W::OnOff, "ON", {}, {"rzchckbxSMSFLT"}},
    {SMSPH, "SMS", kSms, G::Basic, W::OnOff, "OFF", {}, {"rzchckbxSMSPH"}},

    // The module's serial line; the set script always sends "NFC" as flow control.
    {UART, "Base", kAll, G::Basic, W::Uart, "115200,8,1,NONE,NFC", {}, {"cbbBaud", "cbbD", "cbbS", "cbbP", "cbbFlow"}},
    {UARTFT, "Base", kAll, G::Basic, W::Text, "50", {}, {"edtUARTFT"}},
    {UARTFL, "Base", kAll, G::Basic, W::Text, "1024", {}, {"edtUARTFL"}},

    // Advanced.
    {RFCEN, "Base", kAll, G::Advanced, W::OnOff, "OFF", {}, {"rzchckbxRFC"}},
    {E, "Base", kAll, G::Advanced, W::OnOff, "ON", {}, {"rzchckbxE"}},
    {CMDPW, "Base", kAll, G::Advanced, W::Text, "harbor7key.nx", {}, {"lbledtCmdPw"}, -1, {}, true},
    {STMSG, "Base", kAll, G::Advanced, W::Text, "", {}, {"lbledtStMsg"}},
    {APN, "Base", kAll, G::Advanced, W::Text, "CMNET,,", {}, {"lbledtApn"}},

    // Read from the module only.
    {SOCKALK, "", kNone, G::ReadOnly, W::Logged, ""},
    {SOCKBLK, "", kNone, G::ReadOnly, W::Logged, ""},
    {SOCKCLK, "", kNone, G::ReadOnly, W::Logged, ""},
    {SOCKDLK, "", kNone, G::ReadOnly, W::Logged, ""},
    {VER, "", kNone, G::ReadOnly, W::Logged, ""},
    {SN, "", kNone, G::ReadOnly, W::Logged, ""},
    {CSQ, "", kNone, G::ReadOnly, W::Logged, ""},
    {ICCID, "", kNone, G::ReadOnly, W::RegSlot, "", {}, {"cbbRegDt"}, 0},
    {MEID, "", kNone, G::ReadOnly, W::RegSlot, "", {}, {"cbbRegDt"}, 1},
    {IMEI, "", kNone, G::ReadOnly, W::RegSlot, "", {}, {"cbbRegDt"}, 1},
};

// Only settable rows appear here, never ID, CLOUD or the read-only ones, and SOCKIND sits between
// sockets C and D rather than after the registration rows as in the table.
constexpr TCmd kFileOrder[] = {
    WKMOD,
    SOCKAEN, SOCKA, SOCKASL, SOCKATO, SOCKBEN, SOCKB, SOCKBSL, SOCKBTO, SOCKCEN, SOCKC, SOCKCSL, SOCKCTO,
    SOCKIND, SOCKDEN, SOCKD, SOCKDSL, SOCKDTO,
    HEARTEN, HEARTDT, HEARTSND, HEARTTM,
    REGEN, REGTP, REGID, REGDT, REGSND,
    HTPTP, HTPURL, HTPSV, HTPHD, HTPFLT, HTPTO,
    DSTNUM, SMSFLT, SMSPH,
    UART, RFCEN, UARTFT, UARTFL, E, CMDPW, STMSG, APN,
};

// Holds read-only commands as well as settable ones; VER, CSQ, MEID and IMEI have rows but no
// place in this order, and one slot is kIdentityPlaceholder rather than a row of the table.
constexpr TCmd kQueryOrder[] = {
    E, WKMOD, CMDPW, STMSG, SN, ICCID, kIdentityPlaceholder,
    UART, RFCEN, UARTFT, UARTFL, APN, SOCKA, SOCKB, SOCKAEN, SOCKBEN, SOCKASL, SOCKBSL, SOCKALK, SOCKBLK,
    SOCKATO, SOCKBTO, SOCKC, SOCKD, SOCKCEN, SOCKDEN, SOCKCSL, SOCKDSL, SOCKCLK, SOCKDLK, SOCKCTO, SOCKDTO,
    SOCKIND, REGEN, REGTP, REGID, REGDT, REGSND,
    CLOUD, ID,
    HEARTEN, HEARTDT, HEARTSND, HEARTTM, HTPTP, HTPURL, HTPSV, HTPHD, HTPTO, HTPFLT,
};

// Window-only check boxes with their keys and defaults, all "OFF".
constexpr TWindowSetting kWindowSettings[] = {
    {kHeartHexKey, "rzchckbxHeartDtHex", "OFF"},
    {kRegHexKey, "rzchckbxRegDtHex", "OFF"},
    {kShowMoreKey, "rzchckbxMore", "OFF"},
};

// In these lists the index is the window's item index: a link type "LONG" is item 1.
constexpr std::string_view kLinkTypeTokens[] = {"SHORT", "LONG"};
constexpr std::string_view kRegSendTokens[] = {"LINK", "DATA", "LINK&DATA"};
constexpr std::string_view kHeartSendTokens[] = {"NET", "COM"};
// The five registration types; "IMEI" has no place here and ItemOfToken maps it to kIdentityType
// instead.
constexpr std::string_view kRegTypeTokens[] = {"ICCID", "MEID", "D2DID", "CLOUD", "USER"};

// The token list of a list parameter; empty for others.
std::span<const std::string_view> TokensOf(TCmd cmd) {
  // The four link-type parameters share one list; any other command gets an empty span, which
  // makes ItemOfToken and TokenOfItem find nothing.
  switch (cmd) {
    case SOCKASL: case SOCKBSL: case SOCKCSL: case SOCKDSL: return kLinkTypeTokens;
    case REGSND: return kRegSendTokens;
    case HEARTSND: return kHeartSendTokens;
    case REGTP: return kRegTypeTokens;
    default: return {};
  }
}

}  // namespace

std::span<const TParameter> ParameterTable() { return kParameters; }

// Linear scan of the table; an unknown command gives nullptr.
const TParameter* FindParameter(TCmd cmd) {
  for (const TParameter& row : kParameters) {
    if (row.Cmd == cmd) return &row;
  }
  return nullptr;
}

// False both for a name CmdFromName does not know and for a row without the Secret flag, which in
// this table only CMDPW sets.
bool IsSecret(std::string_view name) {
  const std::optional<TCmd> cmd = CmdFromName(name);
  const TParameter* row = cmd ? FindParameter(*cmd) : nullptr;
  return row != nullptr && row->Secret;
}

std::span<const TCmd> FileOrder() { return kFileOrder; }
std::span<const TCmd> QueryOrder() { return kQueryOrder; }
std::span<const TWindowSetting> WindowSettings() { return kWindowSettings; }

// Token to item: for REGSND "DATA" gives 1 and "LINK&DATA" gives nullopt, as only the first two
// tokens are searched; a command without a list searches nothing and gives nullopt.
std::optional<int> ItemOfToken(TCmd cmd, std::string_view token) {
  if (cmd == REGTP && token == "IMEI") return kIdentityType;
  const auto tokens = TokensOf(cmd);
  // REGSND reads only the two items the window offers: "LINK&DATA" selects nothing.
  const size_t readable = cmd == REGSND ? 2 : tokens.size();
  for (size_t i = 0; i < readable; ++i) {
    if (tokens[i] == token) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Item to token, the other way: an item outside the list gives an empty view, and REGSND item 2
// still gives "LINK&DATA" even though reading never selects it.
std::string_view TokenOfItem(TCmd cmd, int item) {
  const auto tokens = TokensOf(cmd);
  if (item < 0 || static_cast<size_t>(item) >= tokens.size()) return {};
  return tokens[static_cast<size_t>(item)];
}

// Only HTPTP has free item texts here; every other command gets an empty span.
std::span<const std::string_view> ItemsOf(TCmd cmd) {
  if (cmd == HTPTP) return kHttpMethodItems;
  return {};
}

// Fields 0 to 4 follow the UART row's controls in order (baud, data bits, stop bits, parity,
// flow); any other field gets an empty span.
std::span<const std::string_view> UartFieldItems(int field) {
  switch (field) {
    case 0: return kBaudRateItems;
    case 1: return kDataBitsItems;
    case 2: return kStopBitsItems;
    case 3: return kParityItems;
    case 4: return kModuleFlowItems;
    default: return {};
  }
}

TSocketCmds SocketCmds(int index) {
  static constexpr TSocketCmds kSockets[] = {
      {SOCKAEN, SOCKA, SOCKASL, SOCKATO},
      {SOCKBEN, SOCKB, SOCKBSL, SOCKBTO},
      {SOCKCEN, SOCKC, SOCKCSL, SOCKCTO},
      {SOCKDEN, SOCKD, SOCKDSL, SOCKDTO},
  };
  // The index is clamped rather than checked: -1 gives socket A and 7 gives socket D.
  return kSockets[index < 0 ? 0 : index > 3 ? 3 : index];
}

// Matches only the address command of a socket, so SOCKB gives 1 while SOCKBEN or SOCKBTO give
// nullopt.
std::optional<int> SocketOf(TCmd cmd) {
  for (int i = 0; i < 4; ++i)
    if (SocketCmds(i).Socket == cmd) return i;
  return std::nullopt;
}

}  // namespace dtu
