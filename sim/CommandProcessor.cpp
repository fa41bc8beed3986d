/*
 * Turns one AT line, without its terminator, into a LineOutcome: the reply bytes, an optional
 * transcript note, and what the module does next. Process checks the AT+ prefix and the name. It
 * then applies the configured faults in a fixed order (unplug, silence, endless reply, forced
 * error) and dispatches by form to Bare, Query or Set. Query and Set read and write the
 * ParameterStore and the info values, and the reply builders fix the framing of every answer.
 * Faults are matched on the upper-cased name, so they catch any spelling of a command.
 */
#include "CommandProcessor.h"

#include "vocab/Vocabulary.h"
#include "support/TextHelpers.h"

namespace dtu::sim {
namespace {

constexpr std::string_view kSmsName = "SMSEND";

// Upper-cases ASCII letters only and leaves all other bytes as they are, so the fault maps must
// hold upper-case keys to match.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// An empty name, as in "AT+?", or any punctuation in the name makes the line Malformed.
bool IsAlnumName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

LineOutcome Reply(std::string bytes) {
  LineOutcome out;
  out.reply = std::move(bytes);
  return out;
}

// The enum value is the number sent, so OutOfDomain gives "\r\n+ERR:4\r\n\r\n".
LineOutcome Error(ErrorCode code) { return Reply(ErrorReply(static_cast<int>(code))); }

std::string HelpText() {
  return "\r\n+H:AT command set\r\n"
         "AT+VER? AT+HDVER? AT+SN? AT+ICCID? AT+IMEI? AT+MEID? AT+CSQ\r\n"
         "AT+NAME? query, AT+NAME=value set\r\n"
         "AT+Z restart, AT+ENTM leave configuration, AT+CFGTF save user defaults,\r\n"
         "AT+RELD load user defaults, AT+CLEAR factory values, AT+SMSEND=number,text\r\n"
         "\r\nOK\r\n\r\n";
}

}  // namespace

std::string OkReply() { return "\r\nOK\r\n\r\n"; }

std::string ErrorReply(int code) { return "\r\n+ERR:" + std::to_string(code) + "\r\n\r\n"; }

// ValueReply("CSQ", "20") gives "\r\n+CSQ:20\r\n\r\nOK\r\n\r\n".
std::string ValueReply(std::string_view name, std::string_view value) {
  std::string out = "\r\n+";
  out += name;
  out += ':';
  out += value;
  out += "\r\n\r\nOK\r\n\r\n";
  return out;
}

CommandProcessor::CommandProcessor(const SimOptions& options)
    : family_(options.family),
      errorNames_(options.errorNames),
      silentLeft_(options.silentNames),
      endlessNames_(options.endlessNames),
      infoValues_(options.infoValues),
      storedAs_(options.storedAs),
      unplugAt_(options.unplugAt) {}

LineOutcome CommandProcessor::Process(std::string_view line) {
  // The "AT" prefix is compared without regard to case, so "at+ver?" is accepted as well.
  if (line.size() < 2 || !SameTextAscii(line.substr(0, 2), "AT")) return Error(ErrorCode::Malformed);
  if (line.size() == 2) return Reply(OkReply());  // plain "AT": the module is alive
  if (line[2] != '+') return Error(ErrorCode::Malformed);

  // The name ends at the first '?' or '='. In "AT+NAME=x?y" the name is "NAME" and "x?y" is the
  // value, while in "AT+NAME?=x" it is a query with trailing bytes.
  std::string_view rest = line.substr(3);
  std::size_t mark = rest.find_first_of("?=");
  std::string_view name = rest.substr(0, mark);
  if (!IsAlnumName(name)) return Error(ErrorCode::Malformed);

  // Faults act on every request that names a command, whatever its form.
  std::string upper = Upper(name);
  // The unplug fault fires once: clearing it lets later lines with the same name be handled
  // normally.
  if (!unplugAt_.empty() && upper == unplugAt_) {
    unplugAt_.clear();
    LineOutcome out;
    out.silent = true;
    out.then = LineOutcome::Then::Unplug;
    out.note = "unplugged at " + upper + " (fault)";
    return out;
  }
  // Silence counts down per name. A count of 2 swallows the first two requests and answers the
  // third. Entries that reach zero stay in the map but no longer match.
  if (auto it = silentLeft_.find(upper); it != silentLeft_.end() && it->second > 0) {
    --it->second;
    LineOutcome out;
    out.silent = true;
    out.note = "silent on " + upper + " (fault)";
    return out;
  }
  // Only the start "\r\n+NAME:" is returned here, with endless set; the caller keeps the reply
  // going and never finishes it.
  if (endlessNames_.contains(upper)) {
    LineOutcome out = Reply("\r\n+" + upper + ":");
    out.endless = true;
    out.note = "reply to " + upper + " never ends (fault)";
    return out;
  }
  // A forced error answers any form of the command (bare, query or set) with the configured code.
  if (auto it = errorNames_.find(upper); it != errorNames_.end()) {
    LineOutcome out = Reply(ErrorReply(it->second));
    out.note = "forced +ERR for " + upper + " (fault)";
    return out;
  }

  if (mark == std::string_view::npos) return Bare(name);
  if (rest[mark] == '?') {
    // Anything after '?' makes the query Malformed, for example "AT+VER?x".
    if (mark + 1 != rest.size()) return Error(ErrorCode::Malformed);
    return Query(name);
  }
  return Set(name, rest.substr(mark + 1));
}

LineOutcome CommandProcessor::Bare(std::string_view name) {
  auto cmd = CmdFromName(name);
  // SMSEND in bare or query form gives NotAllowed rather than UnknownName, because Set handles it.
  if (!cmd) return Error(SameTextAscii(name, kSmsName) ? ErrorCode::NotAllowed : ErrorCode::UnknownName);
  LineOutcome out = Reply(OkReply());
  switch (*cmd) {
    case TCmd::H:
      return Reply(HelpText());
    case TCmd::Z:
      out.then = LineOutcome::Then::Restart;
      return out;
    case TCmd::ENTM:
      out.then = LineOutcome::Then::EnterCommunication;
      return out;
    case TCmd::CFGTF:
      params_.SaveUserDefaults();
      return out;
    case TCmd::RELD:
      params_.LoadUserDefaults();
      return out;
    case TCmd::CLEAR:
      params_.LoadFactory();
      return out;
    case TCmd::CSQ:
      // Bare CSQ is answered with the family's built-in value; infoValues_ overrides are not
      // consulted here.
      return Reply(ValueReply(CmdName(*cmd), *InfoValue(*cmd, family_)));
    default:
      return Error(ErrorCode::NotAllowed);
  }
}

LineOutcome CommandProcessor::Query(std::string_view name) {
  auto cmd = CmdFromName(name);
  if (!cmd) return Error(SameTextAscii(name, kSmsName) ? ErrorCode::NotAllowed : ErrorCode::UnknownName);
  TCmd answered = *cmd;
  // Firmware of the older families reports its hardware version instead.
  if (*cmd == TCmd::VER && family_ != HardwareFamily::Kind3) answered = TCmd::HDVER;
  const std::string answeredName(CmdName(answered));
  // Lookup order: overrides from the options or from SetInfoValue, then the family's built-in
  // value, then the stored parameter.
  if (auto it = infoValues_.find(answeredName); it != infoValues_.end())
    return Reply(ValueReply(answeredName, it->second));
  if (auto info = InfoValue(answered, family_)) return Reply(ValueReply(answeredName, *info));
  // A parameter is reported under the asked command's name, since answered differs from *cmd only
  // for VER.
  if (FindParam(*cmd)) return Reply(ValueReply(CmdName(*cmd), params_.Get(*cmd)));
  return Error(ErrorCode::NotAllowed);
}

LineOutcome CommandProcessor::Set(std::string_view name, std::string_view value) {
  // SMSEND is recognised before the command lookup. A valid payload only produces OK and a note;
  // nothing is stored.
  if (SameTextAscii(name, kSmsName)) {
    if (!SmsPayloadValid(value)) return Error(ErrorCode::OutOfDomain);
    LineOutcome out = Reply(OkReply());
    out.note = "SMS sent: " + std::string(value);
    return out;
  }
  auto cmd = CmdFromName(name);
  if (!cmd) return Error(ErrorCode::UnknownName);
  const ParamSpec* spec = FindParam(*cmd);
  if (!spec) return Error(ErrorCode::NotAllowed);
  if (!ValueInDomain(*spec, value)) return Error(ErrorCode::OutOfDomain);
  // The requested value must still pass the domain check, and the reply is a plain OK, but the
  // store keeps the configured value instead. A later query shows the difference.
  if (auto it = storedAs_.find(std::string(CmdName(*cmd))); it != storedAs_.end()) {
    params_.Set(*cmd, it->second);
    LineOutcome out = Reply(OkReply());
    out.note = "stored " + std::string(CmdName(*cmd)) + " as " + it->second + " (fault)";
    return out;
  }
  params_.Set(*cmd, std::string(value));
  return Reply(OkReply());
}

}  // namespace dtu::sim
