#include "session/AwaitedAnswer.h"

#include "session/AtLines.h"
#include "session/Markers.h"

namespace dtu {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first CR LF "+" name ":" in `text`, the name in any ASCII case.
std::size_t FindReplyHead(std::string_view text, std::string_view name) {
  using markers::ReplyStart;
  for (std::size_t at = text.find(ReplyStart); at != std::string_view::npos; at = text.find(ReplyStart, at + 1)) {
    const std::size_t nameAt = at + ReplyStart.size();
    if (text.size() < nameAt + name.size() + 1) return std::string_view::npos;
    bool same = text[nameAt + name.size()] == ':';
    for (std::size_t i = 0; same && i < name.size(); ++i) same = Lower(text[nameAt + i]) == Lower(name[i]);
    if (same) return at;
  }
  return std::string_view::npos;
}

// A query's reply from `head` on, complete once its value has ended.
TAwaitedAnswer ReplyFrom(std::string_view text, std::size_t head) {
  if (head == std::string_view::npos) return {};
  const std::size_t colon = text.find(markers::ReplySeparator, head);
  if (text.find(markers::ReplyEnd, colon) == std::string_view::npos) return {};
  return {TAnswerKind::Answer, head};
}

}  // namespace

std::string_view AtLineName(std::string_view sent) {
  if (sent.size() < 4 || Lower(sent[0]) != 'a' || Lower(sent[1]) != 't' || sent[2] != '+') return {};
  const std::string_view rest = sent.substr(3);
  const std::size_t end = rest.find_first_of("?=\r\n");
  return rest.substr(0, end);
}

TAwaitedAnswer FindAwaitedAnswer(std::string_view gathered, std::string_view sent) {
  using namespace markers;
  if (sent == EntryPlus) {
    if (const std::size_t at = gathered.find(ConfigEntered); at != std::string_view::npos)
      return {TAnswerKind::Answer, at};
    if (gathered == AnswerToPlus) return {TAnswerKind::Answer, 0};
    if (gathered.ends_with("\n" + std::string(AnswerToPlus)))
      return {TAnswerKind::Answer, gathered.size() - AnswerToPlus.size()};
    return {};
  }
  if (sent == EntryA) {
    const std::size_t at = gathered.find(AnswerToA);
    if (at == std::string_view::npos) return {};
    return {TAnswerKind::Answer, at > 0 && gathered[at - 1] == 'a' ? at - 1 : at};
  }
  const std::string_view name = AtLineName(sent);
  if (name.empty()) return {TAnswerKind::Unknown, 0};
  // An error answer counts once its code has ended.
  if (const std::size_t error = gathered.find(Error); error != std::string_view::npos) {
    if (gathered.find(ReplyEnd, error) != std::string_view::npos) {
      const std::size_t line = gathered.rfind(LineTerminator, error);
      return {TAnswerKind::Error, line == std::string_view::npos ? error : line};
    }
    return {};
  }
  const bool query = sent.size() > 3 + name.size() && sent[3 + name.size()] == '?';
  if (query) {
    TAwaitedAnswer reply = ReplyFrom(gathered, FindReplyHead(gathered, name));
    // The version query is answered with the hardware version on some families.
    if (reply.Kind == TAnswerKind::Pending && name.size() == 3 && Lower(name[0]) == 'v' && Lower(name[1]) == 'e' &&
        Lower(name[2]) == 'r')
      reply = ReplyFrom(gathered, FindReplyHead(gathered, "HDVER"));
    return reply;
  }
  if (const std::size_t ok = gathered.find(Success); ok != std::string_view::npos) {
    // A bare line's answer may carry a reply of its own (AT+CSQ) in front of the OK.
    const std::size_t head = FindReplyHead(gathered, name);
    return {TAnswerKind::Answer, head != std::string_view::npos && head < ok ? head : ok};
  }
  return {};
}

}  // namespace dtu
