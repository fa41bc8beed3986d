/*
 * Describes every parameter the window edits as one constant table and answers lookups on it.
 * FindParameter searches the table row by row. The token lists turn a list item into its wire
 * token and back. SocketCmds groups each socket's four commands. The typed accessors first check a
 * row's wire form and then cast the form's control named in Controls[0], so callers get a usable
 * control or nullptr.
 */
#include "form/ParameterModel.h"

#include "form/MainForm.h"

namespace dtu {
namespace {

using enum TCmd;
using S = TParamScope;
using W = TWireForm;

// FindParameter returns the first row with a given command. Slot numbers follow the REGTP item
// order: ICCID 0, MEID and IMEI both 1, REGID 2, CLOUD 3, REGDT 4. This matches cbbRegTpChange,
// which shows slot n for type n.
constexpr TParameter kParameters[] = {
    {WKMOD, S::WorkMode, W::WorkMode, {"rbNetTran", "rbHttpd", "rbSmsTran", "rbUdc"}, "NET"},

    // Sockets. An empty socket value changes nothing: the window starts on TCP
    // with address and port empty.
    {SOCKAEN, S::NetUdc, W::OnOff, {"rzchckbxSktA"}, "ON"},
    {SOCKA, S::NetUdc, W::Socket, {"cbbProtocolA", "edtAddrA", "edtPortA"}, ""},
    {SOCKASL, S::NetUdc, W::ItemToken, {"cbbASL"}, "LONG"},
    {SOCKATO, S::NetUdc, W::Text, {"edtSockATo"}, "5"},
    {SOCKALK, S::QueryOnly, W::Logged, {}, ""},
    {SOCKBEN, S::NetUdc, W::OnOff, {"rzchckbxSktB"}, "OFF"},
    {SOCKB, S::NetUdc, W::Socket, {"cbbProtocolB", "edtAddrB", "edtPortB"}, ""},
    {SOCKBSL, S::NetUdc, W::ItemToken, {"cbbBSL"}, "LONG"},
    {SOCKBTO, S::NetUdc, W::Text, {"edtSockBTo"}, "5"},
    {SOCKBLK, S::QueryOnly, W::Logged, {}, ""},
    {SOCKCEN, S::NetUdc, W::OnOff, {"rzchckbxSktC"}, "OFF"},
    {SOCKC, S::NetUdc, W::Socket, {"cbbProtocolC", "edtAddrC", "edtPortC"}, ""},
    {SOCKCSL, S::NetUdc, W::ItemToken, {"cbbCSL"}, "LONG"},
    {SOCKCTO, S::NetUdc, W::Text, {"edtSockCTo"}, "5"},
    {SOCKCLK, S::QueryOnly, W::Logged, {}, ""},
    {SOCKDEN, S::NetUdc, W::OnOff, {"rzchckbxSktD"}, "OFF"},
    {SOCKD, S::NetUdc, W::Socket, {"cbbProtocolD", "edtAddrD", "edtPortD"}, ""},
    {SOCKDSL, S::NetUdc, W::ItemToken, {"cbbDSL"}, "LONG"},
    {SOCKDTO, S::NetUdc, W::Text, {"edtSockDTo"}, "5"},
    {SOCKDLK, S::QueryOnly, W::Logged, {}, ""},
    {SOCKIND, S::NetUdc, W::OnOff, {"rzchckbxSOCKIND"}, "OFF"},

    // Heartbeat.
    {HEARTEN, S::NetUdc, W::OnOff, {"rzchckbxHeartEn"}, "ON"},
    {HEARTTM, S::NetUdc, W::Text, {"edtHeartTm"}, "30"},
    {HEARTDT, S::NetUdc, W::HexData, {"edtHeartDt"}, "", -1, "rzchckbxHeartDtHex"},
    {HEARTSND, S::NetUdc, W::ItemToken, {"cbbHeartSnd"}, "NET"},

    // Registration packet.
    {REGEN, S::NetUdc, W::OnOff, {"rzchckbxRegEn"}, "OFF"},
    {REGSND, S::NetUdc, W::ItemToken, {"cbbRegSnd"}, "LINK"},
    {REGTP, S::NetUdc, W::ItemToken, {"cbbRegTp"}, "USER"},
    {REGID, S::NetUdc, W::RegSlot, {"cbbRegDt"}, "1111", 2},
    {REGDT, S::NetUdc, W::HexData, {"cbbRegDt"}, "", 4, "rzchckbxRegDtHex"},
    {CLOUD, S::NetUdc, W::Cloud, {"cbbRegDt", "edtCloudPa"}, "", 3},  // not kept in Cfg.ini
    {ID, S::NetUdc, W::Text, {"edtUdcId"}, ""},

    // HTTP client.
    {HTPTP, S::Httpd, W::ItemText, {"cbbHTPTP"}, "POST"},
    {HTPURL, S::Httpd, W::Text, {"edtHTPURL"}, ""},
    {HTPSV, S::Httpd, W::CommaList, {"edtHTPSVIP", "edtHTPSVPort"}, kDefaultHttpServer},
    {HTPHD, S::Httpd, W::Text, {"edtHTPHD"}, ""},
    {HTPTO, S::Httpd, W::Text, {"edtHtpTo"}, "10"},
    {HTPFLT, S::Httpd, W::OnOff, {"rzchckbxHtpFlt"}, "ON"},

    // SMS transparent transfer.
    {DSTNUM, S::Sms, W::Text, {"edtDSTNUM"}, "10086"},
    {SMSFLT, S::Sms, W::OnOff, {"rzchckbxSMSFLT"}, "ON"},
    {SMSPH, S::Sms, W::OnOff, {"rzchckbxSMSPH"}, "OFF"},

    // The module's serial line; the set script always sends "NFC" as flow control.
    {UART, S::AllModes, W::CommaList, {"cbbBaud", "cbbD", "cbbS", "cbbP", "cbbFlow"}, "115200,8,1,NONE,NFC"},
    {UARTFT, S::AllModes, W::Text, {"edtUARTFT"}, "50"},
    {UARTFL, S::AllModes, W::Text, {"edtUARTFL"}, "1024"},

    // Advanced.
    {RFCEN, S::Advanced, W::OnOff, {"rzchckbxRFC"}, "OFF"},
    {E, S::Advanced, W::OnOff, {"rzchckbxE"}, "ON"},
    {CMDPW, S::Advanced, W::Text, {"lbledtCmdPw"}, "harbor7key.nx"},
    {STMSG, S::Advanced, W::Text, {"lbledtStMsg"}, ""},
    {APN, S::Advanced, W::Text, {"lbledtApn"}, "CMNET,,"},

    // Read from the module only.
    {VER, S::QueryOnly, W::Logged, {}, ""},
    {SN, S::QueryOnly, W::Logged, {}, ""},
    {CSQ, S::QueryOnly, W::Logged, {}, ""},
    {ICCID, S::QueryOnly, W::RegSlot, {"cbbRegDt"}, "", 0},
    {MEID, S::QueryOnly, W::RegSlot, {"cbbRegDt"}, "", 1},
    {IMEI, S::QueryOnly, W::RegSlot, {"cbbRegDt"}, "", 1},
};

constexpr TWindowSetting kWindowSettings[] = {
    {"HeartDtHex", "rzchckbxHeartDtHex", "OFF"},
    {"RegDtHex", "rzchckbxRegDtHex", "OFF"},
    {"ShowMore", "rzchckbxMore", "OFF"},
};

// In each list, position i is the token of item i of its combo box, so item order and token order
// must change together.
constexpr std::array<std::string_view, 2> kLinkTypeTokens = {"SHORT", "LONG"};
constexpr std::array<std::string_view, 3> kRegSendTokens = {"LINK", "DATA", "LINK&DATA"};
constexpr std::array<std::string_view, 2> kHeartSendTokens = {"NET", "COM"};
// This order is also the RegDataSlots numbering used by the Slot column of kParameters.
constexpr std::array<std::string_view, 5> kRegTypeTokens = {"ICCID", "MEID", "D2DID", "CLOUD", "USER"};

// The token list of a list parameter; empty for others.
std::span<const std::string_view> TokensOf(TCmd cmd) {
  // The four connection-type lists share one token list, because their items are the same.
  switch (cmd) {
    case SOCKASL: case SOCKBSL: case SOCKCSL: case SOCKDSL: return kLinkTypeTokens;
    case REGSND: return kRegSendTokens;
    case HEARTSND: return kHeartSendTokens;
    case REGTP: return kRegTypeTokens;
    default: return {};
  }
}

// Controls[0] is the first wire field, so for SOCKA it is the protocol list and for UART the baud
// list. An unknown command gives nullptr without asking the form.
TControl* FirstControl(TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  return row != nullptr ? form.FindControl(row->Controls[0]) : nullptr;
}

}  // namespace

std::span<const TParameter> ParameterModel() { return kParameters; }

// Linear search in table order: a command with no row, such as H or Z, gives nullptr.
const TParameter* FindParameter(TCmd cmd) {
  for (const TParameter& row : kParameters) {
    if (row.Cmd == cmd) return &row;
  }
  return nullptr;
}

std::span<const TWindowSetting> WindowSettings() { return kWindowSettings; }

std::optional<int> ItemOfToken(TCmd cmd, std::string_view token) {
  // kRegTypeTokens holds only "MEID" at item 1, so "IMEI" is matched before the list search. A
  // family that answers with IMEI still selects item 1.
  if (cmd == REGTP && token == "IMEI") return 1;
  const auto tokens = TokensOf(cmd);
  // REGSND reads only the two items the window offers: "LINK&DATA" selects nothing.
  const size_t readable = cmd == REGSND ? 2 : tokens.size();
  for (size_t i = 0; i < readable; ++i) {
    if (tokens[i] == token) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string_view TokenOfItem(TCmd cmd, int item) {
  const auto tokens = TokensOf(cmd);
  // A negative or too-large item gives empty text rather than reading past the list. For REGSND,
  // item 2 gives "LINK&DATA" and item 3 gives empty text.
  if (item < 0 || static_cast<size_t>(item) >= tokens.size()) return {};
  return tokens[static_cast<size_t>(item)];
}

TSocketCmds SocketCmds(int index) {
  static constexpr TSocketCmds kSockets[] = {
      {SOCKAEN, SOCKA, SOCKASL, SOCKATO},
      {SOCKBEN, SOCKB, SOCKBSL, SOCKBTO},
      {SOCKCEN, SOCKC, SOCKCSL, SOCKCTO},
      {SOCKDEN, SOCKD, SOCKDSL, SOCKDTO},
  };
  // The index is clamped rather than rejected: -1 gives socket A's commands and 7 gives socket
  // D's.
  return kSockets[index < 0 ? 0 : index > 3 ? 3 : index];
}

std::optional<int> SocketIndexOf(TCmd cmd) {
  // Only the four commands of each quad match. SOCKALK..SOCKDLK and SOCKIND give none.
  for (int i = 0; i < 4; ++i) {
    const TSocketCmds s = SocketCmds(i);
    if (cmd == s.Enable || cmd == s.Socket || cmd == s.LinkType || cmd == s.TimeOut) return i;
  }
  return std::nullopt;
}

TCheckBox* OnOffBox(TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  // The wire form is checked before the cast. A row whose form does not match gives nullptr even
  // if its control happens to be a check box.
  if (row == nullptr || row->Form != W::OnOff) return nullptr;
  return dynamic_cast<TCheckBox*>(FirstControl(form, cmd));
}

TEdit* TextEdit(TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  // HexData rows qualify only when their control is an edit. REGDT names cbbRegDt, a combo box, so
  // the cast yields nullptr for it while HEARTDT yields edtHeartDt.
  if (row == nullptr || (row->Form != W::Text && row->Form != W::HexData)) return nullptr;
  return dynamic_cast<TEdit*>(FirstControl(form, cmd));
}

TComboBox* ChoiceList(TFrm_Main& form, TCmd cmd) {
  const TParameter* row = FindParameter(cmd);
  // ItemText and ItemToken rows both live in combo boxes. Only the way the wire value maps to an
  // item differs between them.
  if (row == nullptr || (row->Form != W::ItemText && row->Form != W::ItemToken)) return nullptr;
  return dynamic_cast<TComboBox*>(FirstControl(form, cmd));
}

}  // namespace dtu
