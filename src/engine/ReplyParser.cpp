#include "engine/ReplyParser.h"

#include <algorithm>
#include <cstdint>

#include "engine/Markers.h"
#include "lang/LangTable.h"
#include "support/Version.h"
#include "form/MainForm.h"
#include "form/StoreOps.h"

namespace dtu {
namespace {

// More "+" than this and a block is not taken for a single reply.
constexpr std::ptrdiff_t kMaxPlusInReply = 5;

// 1-based position of the first occurrence, 0 when there is none; an empty
// part occurs nowhere.
std::int64_t Position(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  const std::size_t at = text.find(part);
  return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

std::string RemoveAll(std::string_view text, std::string_view part) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, from)) {
    out.append(text.substr(from, at - from));
    from = at + part.size();
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end) {
  if (text.empty()) return {};
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  const std::int64_t startLength = static_cast<std::int64_t>(start.size());
  const std::int64_t p1 = Position(text, start);
  const std::int64_t p2 = Position(text, end);
  std::int64_t begin = p1 + startLength;  // 1-based
  std::int64_t length = p2 - p1 - startLength;
  if (begin < 1) begin = 1;
  if (begin > size || length <= 0) return {};
  length = std::min(length, size - begin + 1);
  return std::string(text.substr(static_cast<std::size_t>(begin - 1), static_cast<std::size_t>(length)));
}

THdVerSign VersionToSign(std::string_view text) {
  const std::int64_t number = VersionNumber(text);
  if (number >= 10000 && number <= 19999) return THdVerSign::HdKind1;
  if (number >= 20000 && number <= 29999) return THdVerSign::HdKind2;
  return THdVerSign::HdUnknown;
}

TReplyParser::TReplyParser(TFrm_Main& form, const ITextPort& port) : form_(form), port_(port) {}

void TReplyParser::HandleReply(std::string_view rx) {
  form_.Log().LogReceived(rx);
  if (rx == port_.LastSentText()) return;  // an echo carries no value
  // '+' (0x2B) is never the second byte of a GBK double-byte character, so
  // counting bytes counts the characters of the widened text.
  if (std::count(rx.begin(), rx.end(), '+') > kMaxPlusInReply) return;
  TakeReply(rx);
}

void TReplyParser::TakeReply(std::string_view reply) {
  const std::string name = ExtractBetween(reply, markers::ReplyStart, markers::ReplySeparator);
  if (name.empty()) return;  // "OK" lines, "a", "+ok"
  // Taking out every CR LF "+" also takes the echo's line end with it, so the
  // value ends at the first double CR LF behind the reply's colon.
  const std::string t = RemoveAll(reply, markers::ReplyStart);
  const std::string value = ExtractBetween(t, markers::ReplySeparator, markers::ReplyEnd);
  if (OnValue) OnValue(name, value);
  ApplyReply(name, value);
}

void TReplyParser::ApplyReply(std::string_view name, std::string_view value) {
  const std::optional<TCmd> found = CmdFromName(name);
  if (!found) return;
  TFrm_Main& f = form_;
  const TCmd cmd = *found;
  using enum TCmd;
  switch (cmd) {
    case E: ApplyOnOff(f.rzchckbxE, value); break;
    case Z: f.Log().LogInfo(LangText("info_Restarting")); break;
    case VER:
      ApplyHardwareSign(f, THdVerSign::HdKind3);  // the version text itself is not evaluated
      if (RunScriptForMode) RunScriptForMode();
      break;
    case HDVER:
      ApplyHardwareSign(f, VersionToSign(value));
      if (RunScriptForMode) RunScriptForMode();
      break;

    case ICCID: case MEID: case IMEI: case REGID: case CLOUD: case ID:
      ApplyComboToken(f, cmd, f.cbbRegDt, value);
      break;
    case REGDT:
      f.rzchckbxRegDtHex.SetChecked(true);  // the module keeps the data as hex
      ApplyComboToken(f, cmd, f.cbbRegDt, value);
      break;

    case STMSG: f.lbledtStMsg.SetText(value); break;
    case CMDPW: f.lbledtCmdPw.SetText(value); break;
    case WKMOD: ApplyWorkMode(f, value); break;
    case UART: case APN: case HTPSV: ApplyListValue(f, cmd, value); break;

    case RFCEN: ApplyOnOff(f.rzchckbxRFC, value); break;
    case SOCKAEN: ApplyOnOff(f.rzchckbxSktA, value); break;
    case SOCKBEN: ApplyOnOff(f.rzchckbxSktB, value); break;
    case SOCKCEN: ApplyOnOff(f.rzchckbxSktC, value); break;
    case SOCKDEN: ApplyOnOff(f.rzchckbxSktD, value); break;
    case SOCKIND: ApplyOnOff(f.rzchckbxSOCKIND, value); break;
    case REGEN: ApplyOnOff(f.rzchckbxRegEn, value); break;
    case HEARTEN: ApplyOnOff(f.rzchckbxHeartEn, value); break;
    case HTPFLT: ApplyOnOff(f.rzchckbxHtpFlt, value); break;
    case SMSFLT: ApplyOnOff(f.rzchckbxSMSFLT, value); break;
    case SMSPH: ApplyOnOff(f.rzchckbxSMSPH, value); break;

    case UARTFT: ApplyEditText(f.edtUARTFT, value); break;
    case UARTFL: ApplyEditText(f.edtUARTFL, value); break;
    case SOCKATO: ApplyEditText(f.edtSockATo, value); break;
    case SOCKBTO: ApplyEditText(f.edtSockBTo, value); break;
    case SOCKCTO: ApplyEditText(f.edtSockCTo, value); break;
    case SOCKDTO: ApplyEditText(f.edtSockDTo, value); break;
    case HEARTTM: ApplyEditText(f.edtHeartTm, value); break;
    case HTPURL: ApplyEditText(f.edtHTPURL, value); break;
    case HTPHD: ApplyEditText(f.edtHTPHD, value); break;
    case HTPTO: ApplyEditText(f.edtHtpTo, value); break;
    case DSTNUM: ApplyEditText(f.edtDSTNUM, value); break;
    case HEARTDT:
      f.rzchckbxHeartDtHex.SetChecked(true);  // the module keeps the data as hex
      ApplyEditText(f.edtHeartDt, value);
      break;

    case SOCKA: case SOCKB: case SOCKC: case SOCKD: ApplySocket(f, cmd, value); break;
    case SOCKASL: ApplyComboToken(f, cmd, f.cbbASL, value); break;
    case SOCKBSL: ApplyComboToken(f, cmd, f.cbbBSL, value); break;
    case SOCKCSL: ApplyComboToken(f, cmd, f.cbbCSL, value); break;
    case SOCKDSL: ApplyComboToken(f, cmd, f.cbbDSL, value); break;
    case REGTP: ApplyComboToken(f, cmd, f.cbbRegTp, value); break;
    case REGSND: ApplyComboToken(f, cmd, f.cbbRegSnd, value); break;
    case HEARTSND: ApplyComboToken(f, cmd, f.cbbHeartSnd, value); break;
    case HTPTP: ApplyComboText(f.cbbHTPTP, value); break;

    // Nothing to store: bare commands, identity and link state, signal strength.
    case H: case ENTM: case SN: case RELD: case CLEAR: case CFGTF:
    case SOCKALK: case SOCKBLK: case SOCKCLK: case SOCKDLK: case CSQ:
      break;
  }
}

}  // namespace dtu
