/*
 * Reads the values a set script sends and the keys it queries from its AT lines, then compares
 * them with the module's replies and writes the outcome as JSON or as text. Key names go through
 * KeyOfName, so a line, a query and a reply that spell one key differently meet under the same
 * key. The order is: SentValues and QueriedKeys over the script's lines, then Verify with the
 * replies and any values left unsent, then VerificationJson or VerificationText. A secret key's
 * values never appear in either output.
 */
#include "cli/Verification.h"

#include <algorithm>

#include "cli/JsonText.h"
#include "session/AtLines.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "vocab/Vocabulary.h"
#include "vocab/ParameterTable.h"
#include "vocab/SettingsStore.h"

namespace dtu::cli {
namespace {

constexpr std::string_view kPrefix = "AT+";

// The body of an AT line: without "AT+" and its terminator; none for other lines.
std::optional<std::string_view> Body(std::string_view line) {
  // Only "AT+...=..." or "AT+...?" lines ending in the terminator have a body; e.g. "AT+APN=cmnet"
  // plus terminator gives "APN=cmnet".
  if (!line.starts_with(kPrefix) || !line.ends_with(LineTerminator)) return std::nullopt;
  line.remove_prefix(kPrefix.size());
  line.remove_suffix(LineTerminator.size());
  return line;
}

}  // namespace

std::string KeyOfName(std::string_view name) {
  // A name the vocabulary knows comes back as CmdName spells it; any other name stays as written.
  if (const std::optional<TCmd> cmd = CmdFromName(name)) return std::string(CmdName(*cmd));
  return std::string(name);
}

std::vector<TSentValue> SentValues(const std::vector<std::string>& lines) {
  std::vector<TSentValue> sent;
  for (const std::string& line : lines) {
    const std::optional<std::string_view> body = Body(line);
    if (!body) continue;
    const std::size_t equals = body->find('=');
    // A line with no '=' (a query or a bare command) or with nothing before it sets no value.
    if (equals == std::string_view::npos || equals == 0) continue;
    const std::string key = KeyOfName(body->substr(0, equals));
    std::string value(body->substr(equals + 1));
    // A key set twice keeps its first place and its last value: APN=a then APN=b gives one entry,
    // APN=b.
    const auto same = std::find_if(sent.begin(), sent.end(), [&key](const TSentValue& v) { return v.Key == key; });
    if (same != sent.end()) same->Value = std::move(value);
    else sent.push_back({key, std::move(value)});
  }
  return sent;
}

std::set<std::string> QueriedKeys(const std::vector<std::string>& lines) {
  std::set<std::string> keys;
  for (const std::string& line : lines) {
    const std::optional<std::string_view> body = Body(line);
    // "APN?" gives APN; a body that is only "?" names no key.
    if (body && body->size() > 1 && body->back() == '?') keys.insert(KeyOfName(body->substr(0, body->size() - 1)));
  }
  return keys;
}

TLeftOutValues LeftOutValues(const TSettings& settings, const TModuleFamily& family,
                             const std::vector<TCmd>& fileKeys, const std::vector<TCmd>& rowKeys) {
  std::vector<TCmd> keys = fileKeys;
  keys.insert(keys.end(), rowKeys.begin(), rowKeys.end());
  // Keys not sent are taken over the configuration's keys and the row's columns together.
  TLeftOutValues left{NotSent(settings, keys), {}};
  // A row column that is left out still gets its wire value, so Verify can read it back as unsent.
  for (const TCmd cmd : rowKeys)
    if (WhyLeftOut(settings, cmd).By != TLeftOutBy::Nothing)
      left.RowValues.push_back({std::string(CmdName(cmd)), WireValueOf(settings, cmd, family)});
  return left;
}

TVerification Verify(const std::vector<TSentValue>& sent, const std::set<std::string>& queried,
                     const std::map<std::string, std::string>& replies, const std::vector<TSentValue>& unsent) {
  TVerification result;
  // Not queried means not verified; queried with no reply, or with another value, is a mismatch;
  // only an equal value that was sent counts as matched.
  const auto compare = [&](const TSentValue& value, bool wasSent) {
    if (!queried.contains(value.Key)) {
      result.NotVerified.push_back(value.Key);
      return;
    }
    const auto reply = replies.find(value.Key);
    if (reply == replies.end()) {
      result.Mismatches.push_back({value.Key, value.Value, std::nullopt});
    } else if (reply->second != value.Value) {
      result.Mismatches.push_back({value.Key, value.Value, reply->second});
    } else if (wasSent) {
      ++result.Matched;
    }
  };
  for (const TSentValue& value : sent) compare(value, true);
  // An unsent value that the module already holds adds nothing, but one it holds differently is
  // reported.
  for (const TSentValue& value : unsent) compare(value, false);
  return result;
}

std::string MismatchesJson(const std::vector<TMismatch>& mismatches) {
  std::string out = "[";
  for (const TMismatch& m : mismatches) {
    // The output starts as "[", so every entry after the first gets a comma before it.
    if (out.size() > 1) out += ',';
    out += "{\"key\":" + JsonString(m.Key);
    // The password's mismatch shows as such, without its values.
    if (!IsSecret(m.Key)) {
      out += ",\"wanted\":" + JsonString(GbkToUtf8(m.Wanted));
      // Got is absent when the query drew no reply for the key, and shows as null.
      out += ",\"got\":" + (m.Got ? JsonString(GbkToUtf8(*m.Got)) : std::string("null"));
    }
    out += '}';
  }
  return out + "]";
}

std::string VerificationJson(const TVerification& verification) {
  std::string out = "{\"mismatches\":" + MismatchesJson(verification.Mismatches) + ",\"not_verified\":[";
  for (std::size_t i = 0; i < verification.NotVerified.size(); ++i) {
    if (i > 0) out += ',';
    out += JsonString(verification.NotVerified[i]);
  }
  return out + "],\"not_sent\":" + NotSentJson(verification.NotSent) +
         ",\"matched\":" + std::to_string(verification.Matched) + "}";
}

std::string VerificationText(const std::string& header, const TVerification& verification) {
  std::string out;
  for (const TMismatch& m : verification.Mismatches) {
    out += header;
    out += "mismatch ";
    out += m.Key;
    const auto unsent = std::find_if(verification.NotSent.begin(), verification.NotSent.end(),
                                     [&m](const TNotSent& n) { return n.Key == m.Key; });
    // A mismatched key that was never sent gets its reason, and its value is called wanted rather
    // than sent.
    if (unsent != verification.NotSent.end()) out += " (not sent: " + unsent->Reason + ")";
    if (!IsSecret(m.Key)) {
      out += unsent != verification.NotSent.end() ? ": wanted '" : ": sent '";
      out += EscapeForLine(GbkToUtf8(m.Wanted));
      out += "', module has ";
      if (m.Got) {
        out += '\'';
        out += EscapeForLine(GbkToUtf8(*m.Got));
        out += '\'';
      } else {
        out += "no value";
      }
    }
    out += '\n';
  }
  if (!verification.NotVerified.empty()) {
    out += header + "not verified (the query does not read them):";
    for (const std::string& key : verification.NotVerified) {
      out += ' ';
      out += key;
    }
    out += '\n';
  }
  // With no mismatch and nothing matched, one line says so instead of leaving the unit's output
  // silent.
  if (verification.Mismatches.empty() && verification.Matched == 0)
    out += header + "nothing verified: no value sent was read back\n";
  return out;
}

}  // namespace dtu::cli
