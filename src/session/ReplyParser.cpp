#include "session/ReplyParser.h"

#include <algorithm>
#include <cstdint>

#include "session/Markers.h"
#include "lang/LangTable.h"
#include "support/Version.h"
#include "vocab/SettingsStore.h"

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

std::optional<TVersionReply> ReadVersionReply(std::string_view name, std::string_view value) {
  const std::optional<TCmd> cmd = CmdFromName(name);
  // The version text of VER itself is not evaluated.
  if (cmd == TCmd::VER) return TVersionReply{value, THdVerSign::HdKind3};
  if (cmd == TCmd::HDVER) return TVersionReply{value, VersionToSign(value)};
  return std::nullopt;
}

TReplyParser::TReplyParser(TSettings& settings, TModuleFamily& family, const ITextPort& port, IDialogLog& log)
    : settings_(settings), family_(family), port_(port), log_(log) {}

void TReplyParser::HandleReply(std::string_view rx) {
  log_.LogReceived(rx);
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
  const TCmd cmd = *found;
  const std::optional<TVersionReply> version = ReadVersionReply(name, value);
  if (cmd == TCmd::Z) log_.LogInfo(LangText("info_Restarting"));
  if (version) {
    SetHardwareSign(family_, version->Sign);
  } else {
    StoreReply(settings_, cmd, value);
  }
  if (OnStored) OnStored(cmd, value);
  if (version && RunScriptForMode) RunScriptForMode();
}

}  // namespace dtu
