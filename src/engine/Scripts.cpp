/*
 * Builds the AT lines that the command buttons queue, reading each set value from a control of the
 * main window into the shared TOrderList that the sequencer sends from. A run clears that list and
 * queues the version query alone; the reply handler then calls RunScriptForMode, which appends the
 * query or set script that ScriptMode names. A set run is checked twice for values holding a line
 * break: once at the click and once before its script is queued.
 */
#include "engine/Scripts.h"

#include <string_view>

#include "engine/AtLines.h"
#include "engine/EngineState.h"
#include "engine/Sequencer.h"
#include "lang/LangTable.h"
#include "support/TextHelpers.h"
#include "form/MainForm.h"
#include "form/ParameterModel.h"

namespace dtu {
namespace {

using enum TCmd;

std::string Joined(std::initializer_list<std::string_view> fields) {
  std::string text;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) text += ',';
    first = false;
    text += field;
  }
  return text;
}

// The set line of a list whose item index gives the token; none without a
// selection (or an item that has no token).
void AddTokenOfItem(TOrderList& orders, TCmd cmd, const TComboBox& list) {
  const std::string_view token = TokenOfItem(cmd, list.ItemIndex());
  if (!token.empty()) orders.AddSet(cmd, token);
}

// A socket that is not enabled gets only its enable line, set to OFF. An enabled one gets ON, then
// protocol, address and port as one value, the link type token when there is one, and the timeout.
void AddSocket(TOrderList& orders, TFrm_Main& form, int index) {
  const TSocketCmds cmds = SocketCmds(index);
  const TFrm_Main::TSocketControls socket = form.Socket(index);
  if (!socket.Enable.Checked()) {
    orders.AddSet(cmds.Enable, "OFF");
    return;
  }
  orders.AddSet(cmds.Enable, "ON");
  orders.AddSet(cmds.Socket, Joined({socket.Protocol.Text(), socket.Addr.Text(), socket.Port.Text()}));
  AddTokenOfItem(orders, cmds.LinkType, socket.LinkType);
  orders.AddSet(cmds.TimeOut, socket.TimeOut.Text());
}

void AddHeartbeat(TOrderList& orders, TFrm_Main& form) {
  if (!form.rzchckbxHeartEn.Checked()) {
    orders.AddSet(HEARTEN, "OFF");
    return;
  }
  orders.AddSet(HEARTEN, "ON");
  orders.AddSet(HEARTTM, form.edtHeartTm.Text());
  const std::string& data = form.edtHeartDt.Text();
  // Unless the hex box is ticked, the heartbeat text goes through TextToHex before it is queued.
  orders.AddSet(HEARTDT, form.rzchckbxHeartDtHex.Checked() ? data : TextToHex(data, ""));
  AddTokenOfItem(orders, HEARTSND, form.cbbHeartSnd);
}

void AddRegistration(TOrderList& orders, TFrm_Main& form, bool udc) {
  if (!form.rzchckbxRegEn.Checked()) {
    orders.AddSet(REGEN, "OFF");
    return;
  }
  const std::string data = form.cbbRegDt.Text();  // the slot of the selected type
  orders.AddSet(REGEN, "ON");
  AddTokenOfItem(orders, REGSND, form.cbbRegSnd);
  // In UDC mode the line is ID with the UDC id, and no REGTP line is sent at all.
  if (udc) {
    orders.AddSet(ID, form.edtUdcId.Text());
    return;
  }
  switch (form.cbbRegTp.ItemIndex()) {
    case 0: orders.AddSet(REGTP, "ICCID"); break;
    // Type 1 uses the name of the family's identity command, MEID or IMEI as EngineState holds it.
    case 1: orders.AddSet(REGTP, CmdName(form.Family().IdentityCmd)); break;
    case 2:
      orders.AddSet(REGTP, "D2DID");
      orders.AddSet(REGID, data);
      break;
    case 3:
      orders.AddSet(REGTP, "CLOUD");
      orders.AddSet(CLOUD, Joined({data, form.edtCloudPa.Text()}));
      break;
    case 4:
      orders.AddSet(REGTP, "USER");
      orders.AddSet(REGDT, form.rzchckbxRegDtHex.Checked() ? data : TextToHex(data, ""));
      break;
    default: break;  // no type selected: no line
  }
}

// Work modes 0 (NET) and 3 (UDC).
void AddNetworkBlock(TOrderList& orders, TFrm_Main& form, bool udc) {
  orders.AddSet(WKMOD, udc ? "UDC" : "NET");
  // The four sockets are queued by index 0 to 3, ahead of heartbeat, registration and the socket
  // index switch.
  for (int socket = 0; socket < 4; ++socket) AddSocket(orders, form, socket);
  AddHeartbeat(orders, form);
  AddRegistration(orders, form, udc);
  orders.AddSet(SOCKIND, OnOffText(form.rzchckbxSOCKIND));
}

}  // namespace

std::string OnOffText(const TCheckBox& box) { return box.Checked() ? "ON" : "OFF"; }

std::string UartSetting(const TFrm_Main& form) {
  return Joined({form.cbbBaud.Text(), form.cbbD.Text(), form.cbbS.Text(), form.cbbP.Text(), "NFC"});
}

void QueueQueryScript(TOrderList& orders, TCmd identityCmd) {
  for (TCmd cmd : {E, WKMOD, CMDPW, STMSG, SN, ICCID, identityCmd}) orders.AddQuery(cmd);
  // These ranges follow the enum's order, which kNames mirrors. UART through REGSND is 31 queries,
  // link state lines included, and HEARTEN through HTPFLT is 10; with the first 7 plus CLOUD and
  // ID that makes 50.
  for (int ordinal = static_cast<int>(UART); ordinal <= static_cast<int>(REGSND); ++ordinal) {
    orders.AddQuery(static_cast<TCmd>(ordinal));
  }
  orders.AddQuery(CLOUD);
  orders.AddQuery(ID);
  for (int ordinal = static_cast<int>(HEARTEN); ordinal <= static_cast<int>(HTPFLT); ++ordinal) {
    orders.AddQuery(static_cast<TCmd>(ordinal));
  }
}

void QueueSetScript(TOrderList& orders, TFrm_Main& form) {
  switch (form.CurrentWorkMode()) {
    case 0: AddNetworkBlock(orders, form, false); break;
    case 3: AddNetworkBlock(orders, form, true); break;
    case 1:
      orders.AddSet(WKMOD, "HTTPD");
      orders.AddSet(HTPTP, form.cbbHTPTP.Text());
      orders.AddSet(HTPURL, form.edtHTPURL.Text());
      orders.AddSet(HTPSV, Joined({form.edtHTPSVIP.Text(), form.edtHTPSVPort.Text()}));
      orders.AddSet(HTPTO, form.edtHtpTo.Text());
      orders.AddSet(HTPHD, form.edtHTPHD.Text());
      orders.AddSet(HTPFLT, OnOffText(form.rzchckbxHtpFlt));
      break;
    case 2:
      orders.AddSet(WKMOD, "SMS");
      orders.AddSet(DSTNUM, form.edtDSTNUM.Text());
      orders.AddSet(SMSFLT, OnOffText(form.rzchckbxSMSFLT));
      orders.AddSet(SMSPH, OnOffText(form.rzchckbxSMSPH));
      break;
    default: break;  // no mode selected: not even WKMOD
  }
  // The serial lines follow every mode, even when no mode is selected.
  orders.AddSet(UART, UartSetting(form));
  orders.AddSet(UARTFT, form.edtUARTFT.Text());
  orders.AddSet(UARTFL, form.edtUARTFL.Text());
  if (form.rzchckbxMore.Checked()) {
    orders.AddSet(RFCEN, OnOffText(form.rzchckbxRFC));
    orders.AddSet(E, OnOffText(form.rzchckbxE));
    orders.AddSet(CMDPW, form.lbledtCmdPw.Text());
    orders.AddSet(STMSG, form.lbledtStMsg.Text());
    orders.AddSet(APN, form.lbledtApn.Text());
  }
}

std::string SetValueWithLineBreak(TFrm_Main& form) {
  TOrderList script;
  QueueSetScript(script, form);
  // A throwaway script is built from the window, so the check sees the lines a set run would queue
  // at this moment.
  for (const std::string& line : script.Entries()) {
    // "AT+" name "=" value, then the line's own terminator.
    const std::string_view body = std::string_view(line).substr(0, line.size() - LineTerminator.size());
    const std::size_t equals = body.find('=');
    // Query and bare lines have no '=' and so carry no value.
    if (equals == std::string_view::npos) continue;
    // Only the part after '=' is searched. The name starts after "AT+", so "AT+STMSG=a\rb" gives
    // "STMSG".
    if (body.find_first_of("\r\n", equals) != std::string_view::npos) return std::string(body.substr(3, equals - 3));
  }
  return {};
}

std::string LineBreakRefusal(std::string_view name) {
  std::string text = LangText("info_ValueLineBreak");
  // When the table gives the key back unchanged, the built-in English text is used instead.
  if (text == "info_ValueLineBreak") text = "Nothing was sent: a line break in the value of ";
  return text + std::string(name);
}

TScripts::TScripts(TFrm_Main& form, EngineState& engine, TOrderList& orders, TSequencer& sequencer)
    : form_(form), engine_(engine), orders_(orders), sequencer_(sequencer) {}

void TScripts::btnDoClick(const TButton& sender) {
  // Cleared first, so every button but 10 and 11, and a refused set run, leaves the version reply
  // with no script to append.
  engine_.ScriptMode = ScriptNone;
  switch (sender.Tag()) {
    case 10:  // btnAskAll
      engine_.ScriptMode = ScriptQueryAll;
      StartVersionQuery();
      break;
    case 11:  // btnSetAll
      // The whole run is refused before its first line goes out.
      if (const std::string name = SetValueWithLineBreak(form_); !name.empty()) {
        form_.Log().LogError(LineBreakRefusal(name));
        break;
      }
      engine_.ScriptMode = ScriptSetAll;
      StartVersionQuery();
      break;
    case 12: EnterConfigState(); break;          // btnPPPA
    case 13: EnterCommState(); break;            // btnENTM
    case 16: sequencer_.SendAtCommand("H"); break;
    case 17: sequencer_.SendAtCommand("Z"); break;
    case 18: StartVersionQuery(); break;         // btnVER: the family only
    case 19: sequencer_.SendAtCommand("CFGTF"); break;
    case 20: sequencer_.SendAtCommand("RELD"); break;
    case 21: sequencer_.SendAtCommand("CLEAR"); break;
    case 22: break;                              // btnCNUM (hidden)
    case 23: sequencer_.SendAtCommand("CSQ"); break;
    default: break;
  }
}

void TScripts::StartVersionQuery() {
  // Clearing drops whatever an earlier run left unsent, so the version query is the only order.
  orders_.ClearOrders();
  orders_.AddQuery(VER);
  sequencer_.SendCurrentOrder();
}

void TScripts::EnterConfigState() {
  orders_.ClearOrders();
  orders_.AddOrder(EntryPlus);
  orders_.AddOrder(EntryA);
  sequencer_.SendCurrentOrder();
}

// The list is emptied first, dropping any lines of an unfinished run.
void TScripts::EnterCommState() {
  orders_.ClearOrders();
  sequencer_.SendAtCommand("ENTM");
}

void TScripts::RunScriptForMode() {
  switch (engine_.ScriptMode) {
    // The identity query comes from the family as it stands after the version reply.
    case ScriptQueryAll: QueueQueryScript(orders_, form_.Family().IdentityCmd); break;
    case ScriptSetAll:
      // The values may have changed since the run was started.
      if (const std::string name = SetValueWithLineBreak(form_); !name.empty()) {
        form_.Log().LogError(LineBreakRefusal(name));
        // A refused run logs the name and queues nothing beyond the version query.
        break;
      }
      QueueSetScript(orders_, form_);
      break;
    default: break;
  }
}

}  // namespace dtu
