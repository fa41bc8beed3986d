/*
 * Reports which configuration keys the set script will leave out, and why. FileKeys lists the keys
 * a file holds and NotSent filters them through WhyLeftOut. Reason turns each cause into a short
 * text. NotSentText and NotSentJson then format that list for a terminal or for a JSON record.
 */
#include "cli/NotSent.h"

#include <algorithm>

#include "cli/JsonText.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "vocab/ParameterTable.h"

namespace dtu::cli {
namespace {

// A default no file value can be: tells a key that is absent.
constexpr std::string_view kAbsent = "\x01";

// "KEY=VALUE in [Section]": where the file decides it.
std::string Holding(TCmd cmd, std::string_view value) {
  // The value is GBK, so it is converted to UTF-8 and escaped before being shown. For example,
  // "REGEN=OFF in [Reg]".
  std::string text = std::string(CmdName(cmd)) + "=" + EscapeForLine(GbkToUtf8(value));
  if (const TParameter* row = FindParameter(cmd); row != nullptr && !row->Section.empty())
    text += " in [" + std::string(row->Section) + "]";
  return text;
}

std::string Reason(const TSettings& settings, TCmd cmd, const TLeftOut& why) {
  switch (why.By) {
    case TLeftOutBy::ShowMore: return std::string(kShowMoreKey) + "=OFF in [System]";
    // A key dropped because of the work mode is blamed on the WKMOD value itself. A Need names its
    // Cause key and that key's value.
    case TLeftOutBy::WorkMode: return Holding(TCmd::WKMOD, settings[TCmd::WKMOD]);
    case TLeftOutBy::Need: return Holding(why.Cause, settings[why.Cause]);
    case TLeftOutBy::NoItem: return "no item of " + std::string(CmdName(cmd)) + " chosen";
    case TLeftOutBy::ReadOnly: return "read from the module only";
    case TLeftOutBy::Nothing: break;
  }
  return {};
}

}  // namespace

std::vector<TCmd> FileKeys(const TIniFile& file) {
  std::vector<TCmd> keys;
  for (const TCmd cmd : FileOrder())
    if (file.ReadString(FindParameter(cmd)->Section, CmdName(cmd), kAbsent) != kAbsent) keys.push_back(cmd);
  return keys;
}

std::vector<TNotSent> NotSent(const TSettings& settings, const std::vector<TCmd>& keys) {
  std::vector<TNotSent> left;
  for (const TCmd cmd : keys) {
    const std::string key(CmdName(cmd));
    // The check is by key name, so a key given twice is reported once.
    if (std::any_of(left.begin(), left.end(), [&key](const TNotSent& n) { return n.Key == key; })) continue;
    if (const TLeftOut why = WhyLeftOut(settings, cmd); why.By != TLeftOutBy::Nothing)
      left.push_back({key, Reason(settings, cmd, why), why.By});
  }
  return left;
}

std::string NotSentText(const std::vector<TNotSent>& keys) {
  std::vector<std::pair<std::string, std::string>> groups;  // reason, keys
  for (const TNotSent& n : keys) {
    auto group = std::find_if(groups.begin(), groups.end(), [&n](const auto& g) { return g.first == n.Reason; });
    // Take A (R1), B (R2), C (R1): the result is "not sent (R1): A, C; not sent (R2): B".
    if (group == groups.end()) groups.emplace_back(n.Reason, n.Key);
    else group->second += ", " + n.Key;
  }
  std::string text;
  for (const auto& [reason, list] : groups) text += (text.empty() ? "" : "; ") + ("not sent (" + reason + "): " + list);
  return text;
}

std::string NotSentJson(const std::vector<TNotSent>& keys) {
  std::string out = "[";
  for (const TNotSent& n : keys) {
    // A size above 1 means an element already follows the opening bracket, so a comma is needed
    // first.
    if (out.size() > 1) out += ',';
    out += "{\"key\":" + JsonString(n.Key) + ",\"reason\":" + JsonString(n.Reason) + "}";
  }
  return out + "]";
}

}  // namespace dtu::cli
